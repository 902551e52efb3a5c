// Writes the seed corpora: make_seeds CONTAINER_DIR DOCUMENT_DIR INFLATION_DIR
// Small documents in the shapes that matter, the same wrapped in containers
// (one header variation each), and payloads of every block kind and flush
// point for the inflater, and the hand-built streams of each inflation rule. Each input begins with the harness's choice bytes
// (see harness.h), varied so that small windows are in the corpus from the
// start.
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "container_builder.h"
#include "deflate_streams.h"

using namespace objtable::testing;

namespace {

void save(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A window choice byte (testing::WindowSizes): 0 is a one-byte window, 7
// one of 4,097 bytes.
std::string window(std::size_t i) { return std::string(1, static_cast<char>(i % 8)); }

// An object as the sample has them, with its own attribute values and an
// optional extra child after the name: objects like this repeat a shape, so
// a mutation in a later one lands where the structural reader reads by it.
std::string shapedObject(const std::string& uid, const ObjectValues& o, const std::string& extra = "") {
  return std::string("    <Object uid=\"") + uid + "\">\n      <Type>" + o.type +
         "</Type>\n      <Position>\n        <X>" + o.posX + "</X>\n        <Y>" + o.posY +
         "</Y>\n      </Position>\n      <Orientation>" + o.orientation +
         "</Orientation>\n      <Health>100</Health>\n      <Player>" + o.player +
         "</Player>\n      <Flags visible=\"" + (uid.size() % 2 == 0 ? "true" : "false") +
         "\" locked=\"\"></Flags>\n      <Name>" + o.name + "</Name>\n" + extra + "    </Object>\n";
}

// The same without layout, its seven children and an attribute on one.
std::string compactObject(const std::string& a, const ObjectValues& o, const std::string& extra = "") {
  return std::string("<O a=\"") + a + "\"><T>" + o.type + "</T><P><X>" + o.posX + "</X><Y>" + o.posY + "</Y></P><R>" +
         o.orientation + "</R><H></H><L>" + o.player + "</L><F b=\"" + a + a + "\"></F><N>" + o.name + "</N>" + extra +
         "</O>";
}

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
  // Lists of 3 to 6 objects in one or two shapes, with values and attribute
  // values that vary. Their windows (4097, 4098 and the default) hold whole
  // objects, which a shape is only learned from.
  const std::string note = "      <Note>late</Note>\n";
  const std::pair<char, std::string> shaped[] = {
      {9, documentWith(shapedObject("1", {"Tower", "1.5", "-2", "90", "1", "Gate"}) +
                       shapedObject("2", {"Wall", "-0.25", "7", "0", "2", "North gate"}) +
                       shapedObject("3", {"Frigate", "120.5", "48.25", "270", "1", ""}) +
                       shapedObject("4", {"Tower", "3", "3", "45", "0", "Zo\xc3\xab"}))},
      {7, documentWith(shapedObject("10", {"A", "1", "2", "3", "4", "n"}) +
                       shapedObject("11", {"B", "5", "6", "7", "8", "m"}, note) +
                       shapedObject("12", {"C c", "9", "10", "11", "12", "l"}) +
                       shapedObject("13", {"D", "13", "14", "15", "16", "k"}, note) +
                       shapedObject("14", {"E", "17", "18", "19", "20", "j"}))},
      {8, documentWith(compactObject("x", {"t", "1", "2", "3", "4", "n"}) +
                       compactObject("yy", {"t2", "-1", "2.5", "0", "1", "a b"}) +
                       compactObject("", {std::string("u\0v", 3), "0", "0", "0", "0", "z"}) +
                       compactObject("w", {"t", "1", "2", "3", "4", "n"}, "<Note>x</Note>") +
                       compactObject("v", {"t&amp;", "1 ", "2", "3", "4", "&lt;"}, "<Note>y</Note>") +
                       compactObject("x", {"t", "1", "2", "3", "4", "n"}))},
      {9, documentWith(compactObject("1", {"a", "1", "2", "3", "4", "n"}) + "\n" +
                       compactObject("2", {"b", "1", "2", "3", "4", "n"}) + " gap " +
                       compactObject("3", {"c", "1", "2", "3", "4", "n"}) + "\n  " +
                       shapedObject("4", {"d", "1", "2", "3", "4", "n"}, note))},
  };
  for (std::size_t i = 0; i < std::size(shaped); ++i) {
    const auto& [choice, doc] = shaped[i];
    save(documents + "/shaped" + std::to_string(i), std::string(1, choice) + doc);
    save(containers + "/shaped" + std::to_string(i), std::string(1, choice) + containerOf(doc));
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
  // A stream for each rule and leniency of zlib's inflate, at its true size
  // and one short, a byte of input at a time and in one piece.
  const auto streams = handBuiltStreams();
  for (std::size_t i = 0; i < streams.size(); ++i) {
    for (const char claim : {0, 1}) {
      const std::string choices = {claim, static_cast<char>(i % 8), static_cast<char>(claim == 0 ? 0 : 4), 0};
      save(inflation + "/rule" + std::to_string(i) + "-claim" + std::to_string(claim), choices + streams[i].payload);
    }
  }
  return 0;
}
