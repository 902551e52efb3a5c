// Writes the seed corpora: make_seeds CONTAINER_DIR DOCUMENT_DIR
// Small documents in the shapes that matter, and the same wrapped in
// containers, one header variation each.
#include <fstream>
#include <string>
#include <vector>

#include "container_builder.h"

using namespace objtable::testing;

namespace {

void save(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string containers = argv[1];
  const std::string documents = argv[2];
  const std::vector<std::string> docs = {
      documentOf({}),
      documentOf({{"Tower", "1.5", "-2", "90", "1", "Gate"}}),
      documentOf({{"A", "1", "2", "3", "4", ""}, {"B,c", "&amp;", "x", "y", "z", "Zoë"}}),
      documentWith("<O a=\"1\"><T>t</T><P><X>1</X><Y>2</Y></P><R>3</R><H></H><L>4</L><F></F><N>n</N><E>e</E></O>\n"),
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><a><b><c></c><d><e><o><t>1</t></o></e></d></b></a>",
      "<?xml version='1.0'?><a x=\"1\"\ty=\"2\">text<b/></b/>&lt;</a>",
  };
  for (std::size_t i = 0; i < docs.size(); ++i) {
    save(documents + "/doc" + std::to_string(i), docs[i]);
    save(containers + "/container" + std::to_string(i), containerOf(docs[i]));
  }
  HeaderFields oversized;
  oversized.inflatedSize = 0xFFFFFFFF;
  save(containers + "/oversized", containerOf(docs[1], oversized));
  HeaderFields longSection;
  longSection.sectionLength = 0xFFFFFFFF;
  longSection.compressedSize = 0xFFFFFFF3;
  save(containers + "/long-section", containerOf(docs[1], longSection));
  return 0;
}
