// Writes the seed corpora: make_seeds CONTAINER_DIR DOCUMENT_DIR INFLATION_DIR
// Small documents in the shapes that matter, the same wrapped in containers
// (one header variation each), and payloads of every block kind and flush
// point for the inflater. Each input begins with the harness's choice bytes
// (see harness.h), varied so that small windows are in the corpus from the
// start.
#include <zlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "container_builder.h"

using namespace objtable::testing;

namespace {

void save(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A window choice byte: 0 is a one-byte window, 7 the default.
std::string window(std::size_t i) { return std::string(1, static_cast<char>(i % 8)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string containers = argv[1];
  const std::string documents = argv[2];
  const std::string inflation = argv[3];
  const std::vector<std::string> docs = {
      documentOf({}),
      documentOf({{"Tower", "1.5", "-2", "90", "1", "Gate"}}),
      documentOf({{"A", "1", "2", "3", "4", ""}, {"B,c", "&amp;", "x", "y", "z", "Zoë"}}),
      documentWith("<O a=\"1\"><T>t</T><P><X>1</X><Y>2</Y></P><R>3</R><H></H><L>4</L><F></F><N>n</N><E>e</E></O>\n"),
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><a><b><c></c><d><e><o><t>1</t></o></e></d></b></a>",
      "<?xml version='1.0'?><a x=\"1\"\ty=\"2\">text<b/></b/>&lt;</a>",
  };
  for (std::size_t i = 0; i < docs.size(); ++i) {
    save(documents + "/doc" + std::to_string(i), window(i) + docs[i]);
    save(containers + "/container" + std::to_string(i), window(i + 3) + containerOf(docs[i]));
  }
  HeaderFields oversized;
  oversized.inflatedSize = 0xFFFFFFFF;
  save(containers + "/oversized", window(7) + containerOf(docs[1], oversized));
  HeaderFields longSection;
  longSection.sectionLength = 0xFFFFFFFF;
  longSection.compressedSize = 0xFFFFFFF3;
  save(containers + "/long-section", window(2) + containerOf(docs[1], longSection));

  // Inflation: claim, window, chunk and compressed-size choices, then the
  // payload.
  const std::string text = documentOf({{"Tower", "1.5", "-2", "90", "1", "Gate"}, {"Wall", "0", "0", "0", "2", "Zoë"}});
  const auto compressed = [&](auto change) {
    StreamOptions options;
    change(options);
    return compressStream(text, options);
  };
  std::vector<std::string> payloads = {
      compressed([](auto& o) { o.level = 0; }),           // stored blocks
      compressed([](auto& o) { o.strategy = Z_FIXED; }),  // fixed codes
      compressed([](auto&) {}),                           // dynamic codes
      compressed([](auto& o) {
        o.flushEvery = 40;
        o.flush = Z_SYNC_FLUSH;
      }),  // sync flush points
      compressed([](auto& o) {
        o.flushEvery = 40;
        o.flush = Z_FULL_FLUSH;
      }),                                                                            // full flush points
      compressed([](auto& o) { o.dictionary = "<Object><Type></Type></Object>"; }),  // asks for a dictionary
      compressStream("", StreamOptions()),                                           // empty
  };
  payloads.push_back(payloads[2] + "trailing bytes");
  payloads.push_back(payloads[2].substr(0, payloads[2].size() - 2));  // cut in the checksum
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    for (const char claim : {0, 1, 2, 3, 8 * 5 + 4}) {  // exact, one short, one over, 0, small
      const std::string choices = {claim, static_cast<char>(i % 8), static_cast<char>(i % 5), static_cast<char>(i % 4)};
      save(inflation + "/payload" + std::to_string(i) + "-claim" + std::to_string(claim), choices + payloads[i]);
    }
  }
  // The wrapper edits (the 4th byte's upper bits): check bits set right, the
  // trailer set to the true checksum, cut or flipped, also after a body byte
  // changed.
  std::string changedBody = payloads[2];
  changedBody[changedBody.size() / 2] = static_cast<char>(changedBody[changedBody.size() / 2] ^ 0x10);
  for (const unsigned edit : {1u, 2u, 2u + 4u, 2u + 4u * 4u, 3u, 3u + 4u * 15u}) {
    const std::string choices = {0, 0, 4, static_cast<char>(edit << 2)};
    save(inflation + "/dynamic-edit" + std::to_string(edit), choices + payloads[2]);
    save(inflation + "/changed-body-edit" + std::to_string(edit), choices + changedBody);
  }
  return 0;
}
