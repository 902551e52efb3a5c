// Every container given, through the document out and back in: the
// document packed unchecked comes out byte for byte and reads as the
// original did; packed checked, it is refused exactly where the read fails.
//   pack_round_trip CONTAINER...
#include <cstdio>
#include <string>

#include "objtable/objtable.h"
#include "process_runner.h"

namespace {

using namespace objtable;

std::span<const std::byte> bytesOf(const std::string& s) {
  return {reinterpret_cast<const std::byte*>(s.data()), s.size()};
}

// What a read gave: its message and every row it handed out.
std::string summaryOf(const Result& result) {
  std::string text = result.message();
  for (const Object& o : result.table()) {
    for (const std::string_view value : {o.type, o.posX, o.posY, o.orientation, o.player, o.name}) {
      text += '|';
      text += value;
    }
    text += '\n';
  }
  return text;
}

// Empty when the container goes round whole, else what differed.
std::string roundTrip(const std::string& container, bool& documentWhole) {
  const Result read = readBytes(bytesOf(container));
  const DocumentResult out = readDocumentBytes(bytesOf(container));
  documentWhole = out.ok();
  if (!out) {
    if (read.ok() || read.outcome() == Outcome::DocumentError) return "no document from a container that inflates";
    return out.message() == read.message() ? "" : "the document's failure is not the read's";
  }
  PackOptions unchecked;
  unchecked.checkDocument = false;
  const PackResult packed = packDocument(out.document(), unchecked);
  if (!packed) return "unchecked pack refused: " + packed.message();
  if (readDocumentBytes(packed.bytes()).document() != out.document()) return "the document came back changed";
  if (summaryOf(readBytes(packed.bytes())) != summaryOf(read)) return "the packed container reads otherwise";
  const PackResult checked = packDocument(out.document());
  if (checked.ok() != read.ok()) return "the check and the read disagree: " + checked.message();
  if (!checked && (!checked.error() || checked.error()->offset != read.documentOffset())) {
    return "the check's fault is not the read's: " + checked.message() + " / " + read.message();
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  int whole = 0;
  int failed = 0;
  for (int i = 1; i < argc; ++i) {
    bool documentWhole = false;
    const std::string difference = roundTrip(objtable::testing::readFile(argv[i]), documentWhole);
    whole += documentWhole ? 1 : 0;
    if (!difference.empty()) {
      std::printf("%s: %s\n", argv[i], difference.c_str());
      ++failed;
    }
  }
  std::printf("%d containers, %d with a whole document, %d differing\n", argc - 1, whole, failed);
  return failed == 0 && whole > 0 ? 0 : 1;
}
