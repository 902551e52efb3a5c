#include "harness.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/driver.h"
#include "objtable/check.h"
#include "check/document_check.h"
#include "check/excerpt.h"
#include "container/header.h"
#include "csv_sink.h"
#include "reference/object_table.h"
#include "inflation_check.h"
#include "process_runner.h"
#include "held_output.h"
#include "structural/object_scan.h"
#include "window_sizes.h"
#include "reference/readers.h"

namespace objtable::fuzz {
namespace {

#if defined(_WIN32)
constexpr const char* NullDevice = "NUL";
#else
constexpr const char* NullDevice = "/dev/null";
#endif

std::FILE* sink() {
  static std::FILE* const devNull = std::fopen(NullDevice, "wb");
  return devNull;
}

// The header's inflated size is only a limit now, but a stream may still
// inflate to that much, and the fuzzer's memory and time limits are better
// spent elsewhere: claims are capped. Every check behaves the same below.
constexpr std::uint32_t InflatedSizeCap = 16u << 20;

std::span<const std::uint8_t> rest(std::span<const std::uint8_t> bytes, std::size_t from) {
  return bytes.size() > from ? bytes.subspan(from) : std::span<const std::uint8_t>();
}

class RecordingSink final : public RowSink {
 public:
  explicit RecordingSink(StageRecord& record) : record_(&record) {}
  void beginTable() override { record_->calls += "table\n"; }
  void addRow(const Row& row) override {
    auto& values = record_->rows.emplace_back();
    record_->calls += "row";
    for (const std::string_view value : {row.type, row.posX, row.posY, row.orientation, row.player, row.name}) {
      values.emplace_back(value);
      ((record_->calls += " [") += value) += ']';
    }
    record_->calls += '\n';
  }

 private:
  StageRecord* record_;
};

template <InstructionSet set>
void scanWith(DocumentText& document, RowSink& rows) {
  structural::scanObjectTableWith(set, document, rows);
}

// The structural reader forced to each instruction set's kernels.
template <std::size_t... I>
constexpr auto scansOf(std::index_sequence<I...>) {
  return std::array{std::pair<InstructionSet, DocumentStage>{InstructionSets[I], scanWith<InstructionSets[I]>}...};
}
constexpr auto ScansByInstructionSet = scansOf(std::make_index_sequence<std::size(InstructionSets)>());

}  // namespace

// Edits that steer the fuzzer's payloads to the zlib wrapper's paths, which
// a mutated body rarely reaches on its own: `edit` & 3 picks none, the
// header's check bits set right, or that and the trailer set to the true
// Adler-32 of what the deflate data inflates to (by zlib's own adler32),
// then cut to (edit >> 2) % 5 of its bytes (4: whole, what follows kept) or
// with bit (edit >> 2) * 2 flipped.
std::vector<std::uint8_t> withWrapperEdited(std::span<const std::uint8_t> payload, unsigned edit) {
  std::vector<std::uint8_t> bytes(payload.begin(), payload.end());
  const unsigned mode = edit & 3;
  const unsigned argument = edit >> 2;
  if (mode == 0 || bytes.size() < 2) return bytes;
  bytes[1] = static_cast<std::uint8_t>((bytes[1] & ~31u) | (31 - (bytes[0] * 256u + (bytes[1] & ~31u)) % 31) % 31);
  if (mode == 1 || (bytes[1] & 0x20) != 0) return bytes;

  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return bytes;
  stream.next_in = bytes.data() + 2;
  stream.avail_in = static_cast<uInt>(bytes.size() - 2);
  std::vector<Bytef> out(16u << 10);
  uLong check = adler32(0, nullptr, 0);
  int rc = Z_OK;
  while (rc == Z_OK) {
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    rc = inflate(&stream, Z_NO_FLUSH);
    check = adler32(check, out.data(), static_cast<uInt>(out.size() - stream.avail_out));
    if (stream.total_out > (1u << 20)) break;
  }
  const std::size_t trailerAt = 2 + stream.total_in;
  inflateEnd(&stream);
  if (rc != Z_STREAM_END) return bytes;
  if (bytes.size() < trailerAt + 4) bytes.resize(trailerAt + 4);
  for (unsigned i = 0; i < 4; ++i) bytes[trailerAt + i] = static_cast<std::uint8_t>(check >> (24 - 8 * i));
  if (mode == 2 && argument % 5 < 4) bytes.resize(trailerAt + argument % 5);
  if (mode == 3) bytes[trailerAt + argument / 4] ^= static_cast<std::uint8_t>(1u << (argument * 2 % 8));
  return bytes;
}

std::size_t windowSizeFrom(std::uint8_t choice) {
  return testing::WindowSizes[choice % std::size(testing::WindowSizes)];
}

StageRecord recordStage(DocumentStage stage, std::string_view text, std::size_t window) {
  StageRecord record;
  RecordingSink sink(record);
  try {
    DocumentText document(text, window);
    try {
      stage(document, sink);
    } catch (const FormatError& error) {
      record.errorPosition = document.positionAt(error.offset);
      throw;
    }
    record.calls += "returned";
  } catch (const FormatError& error) {
    record.error = error;
    record.calls +=
        "FormatError " + std::to_string(static_cast<int>(error.fault)) + " at " + std::to_string(error.offset);
  } catch (const std::exception& e) {
    record.calls += std::string("exception ") + e.what();
  }
  return record;
}

// Where the record's fault is told to be, if anywhere other than where the
// whole text puts it.
std::string misplacedFault(const StageRecord& record, std::string_view text) {
  if (!record.error) return "";
  const detail::TextPosition expected = detail::textPositionAt(text, record.error->offset);
  if (record.errorPosition && record.errorPosition->line == expected.line &&
      record.errorPosition->column == expected.column) {
    return "";
  }
  const std::string told = record.errorPosition ? std::to_string(record.errorPosition->line) + ":" +
                                                      std::to_string(record.errorPosition->column)
                                                : "nowhere";
  return "fault at " + told + ", not " + std::to_string(expected.line) + ":" + std::to_string(expected.column) + "\n";
}

std::string readersDisagree(std::string_view text, std::size_t window) {
  const StageRecord node = recordStage(exportObjectTable, text, window);
  const std::string& expected = node.calls;
  std::string differences;
  if (const std::string misplaced = misplacedFault(node, text); !misplaced.empty()) {
    differences += "node reader: " + misplaced;
  }
  for (const auto& [set, stage] : ScansByInstructionSet) {
    if (!instructionSetRuns(set)) continue;
    const StageRecord record = recordStage(stage, text, window);
    const std::string& got = record.calls;
    if (const std::string misplaced = misplacedFault(record, text); !misplaced.empty()) {
      differences += std::string(instructionSetName(set)) + " kernel: " + misplaced;
    }
    if (got != expected) {
      differences += std::string(instructionSetName(set)) + " kernel:\n" + got + "\nnode reader:\n" + expected + "\n";
    }
  }
  return differences;
}

int runDifferential(std::span<const std::uint8_t> bytes) {
  const std::size_t window = windowSizeFrom(bytes.empty() ? 0 : bytes[0]);
  const std::span<const std::uint8_t> body = rest(bytes, 1);
  const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  return readersDisagree(text, window).empty() ? 0 : 1;
}

std::string checkDisagrees(std::string_view text, std::size_t window) {
  const std::vector<Finding> findings = checkDocument(text);
  std::uint64_t previous = 0;
  for (const Finding& finding : findings) {
    const std::string name(findingKindName(finding.kind));
    const detail::TextPosition p = detail::textPositionAt(text, finding.offset);
    if (finding.offset < previous) return name + " out of document order";
    if (finding.line != p.line || finding.column != p.column) return name + " out of place";
    const bool error = finding.kind == FindingKind::DocumentError;
    if (error != (finding.severity == Severity::Error)) return name + " of the wrong severity";
    if (error && &finding != &findings.back()) return "findings after the document error";
    previous = finding.offset;
  }
  // The scan through a window of the case's size finds the same.
  const std::vector<Finding> windowed = check::checkText(text, window);
  const auto same = [](const Finding& a, const Finding& b) {
    return a.kind == b.kind && a.offset == b.offset && a.object == b.object && a.message == b.message;
  };
  if (!std::equal(findings.begin(), findings.end(), windowed.begin(), windowed.end(), same)) {
    return "the check finds otherwise through a window of " + std::to_string(window);
  }
  // Through the window too each is told in place, with the bytes there: a
  // fault behind the reader's window by what its pin kept.
  for (const Finding& finding : windowed) {
    const std::string_view from = text.substr(std::min<std::size_t>(finding.offset, text.size()));
    const detail::TextPosition p = detail::textPositionAt(text, finding.offset);
    if (finding.line != p.line || finding.column != p.column) {
      return std::string(findingKindName(finding.kind)) + " out of place through a window of " + std::to_string(window);
    }
    if (finding.excerpt != check::excerptOf(from)) {
      return std::string(findingKindName(finding.kind)) + " with another excerpt through a window of " +
             std::to_string(window);
    }
  }
  // Objects read by the shapes of those before find what reading them tag
  // by tag finds, excerpts and places included.
  const std::vector<Finding> tagByTag = check::checkText(text, window, false);
  const auto told = [&](const Finding& a, const Finding& b) {
    return same(a, b) && a.line == b.line && a.column == b.column && a.excerpt == b.excerpt;
  };
  if (!std::equal(windowed.begin(), windowed.end(), tagByTag.begin(), tagByTag.end(), told)) {
    return "the check finds otherwise by the objects' shapes";
  }
  const StageRecord reader = recordStage(scanObjectTable, text, window);
  const bool faulted = !findings.empty() && findings.back().kind == FindingKind::DocumentError;
  if (faulted != reader.error.has_value()) return "the check's error is not the reader's: " + reader.calls;
  if (!faulted) return "";
  const Finding& fault = findings.back();
  if (fault.offset != reader.error->offset || fault.message != describe(reader.error->fault)) {
    return "the check's error (" + fault.message + " at " + std::to_string(fault.offset) + ") is not the reader's: " +
           reader.calls;
  }
  if (!reader.errorPosition || reader.errorPosition->line != fault.line ||
      reader.errorPosition->column != fault.column) {
    return "the reader's fault is told elsewhere than the check's";
  }
  return "";
}

int runCheck(std::span<const std::uint8_t> bytes) {
  const std::size_t window = windowSizeFrom(bytes.empty() ? 0 : bytes[0]);
  const std::span<const std::uint8_t> body = rest(bytes, 1);
  return checkDisagrees({reinterpret_cast<const char*>(body.data()), body.size()}, window).empty() ? 0 : 1;
}

int runContainer(std::span<const std::uint8_t> bytes) {
  const std::size_t window = windowSizeFrom(bytes.empty() ? 0 : bytes[0]);
  std::vector<std::uint8_t> file(rest(bytes, 1).begin(), rest(bytes, 1).end());
  if (file.size() >= ContainerHeader::InflatedSizeAt + 4) {
    const std::span<std::uint8_t, 4> field(file.data() + ContainerHeader::InflatedSizeAt, 4);
    if (loadLittleEndian32(field) > InflatedSizeCap) {
      const std::array<char, 4> cap = littleEndian32(InflatedSizeCap);
      for (std::size_t i = 0; i < 4; ++i) field[i] = static_cast<std::uint8_t>(cap[i]);
    }
  }
  InputFile handle(testing::streamOf({reinterpret_cast<const char*>(file.data()), file.size()}));
  if (!handle) return -1;
  return runOnFile(std::move(handle), scanObjectTable, sink(), window);
}

int runDocument(std::span<const std::uint8_t> bytes) {
  const std::size_t window = windowSizeFrom(bytes.empty() ? 0 : bytes[0]);
  const std::span<const std::uint8_t> body = rest(bytes, 1);
  const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  // The readers on their own, everywhere they could be asked to start.
  try {
    DocumentText document(text, window);
    TextCursor cursor(document);
    (void)parseDeclaration(cursor);
  } catch (const FormatError&) {
  }
  try {
    DocumentText document(text, window);
    TextCursor cursor(document);
    ElementReader reader(cursor);
    XmlNode element;
    while (reader.read(element)) {
    }
  } catch (const FormatError&) {
  }
  // And the whole document stage.
  DocumentText document(text, window);
  HeldOutput out;
  CsvTable rows(out);
  try {
    exportObjectTable(document, rows);
  } catch (const FormatError&) {
    return -1;
  }
  return 0;
}

namespace {

// The choices runInflation and runInflaters read from their first four bytes.
struct InflationCase {
  std::vector<std::uint8_t> payload;
  std::uint32_t claim = 0, compressedSize = 0;
  std::size_t window = 0, chunk = 0;
};

InflationCase inflationCaseOf(std::span<const std::uint8_t> bytes) {
  InflationCase c;
  c.payload = withWrapperEdited(bytes.subspan(4), bytes[3] >> 2);
  const std::span<const std::uint8_t> payload(c.payload);
  // The claims that matter are around the true size, which a large buffer
  // finds out first. Larger outputs are not worth the time through windows
  // of a byte: every path is reached well below this.
  // A stream zlib rejects: what it writes before the fault, so that the
  // room runs out around the point where the fault is found.
  const auto whole = testing::uncompressed(payload, 16u << 10);
  const std::uint32_t size = whole ? static_cast<std::uint32_t>(whole->size())
                                   : testing::zlibWritesBeforeVerdict(payload, 16u << 10);
  switch (bytes[0] % 8) {
    case 0:
      c.claim = size;
      break;
    case 1:
      c.claim = size == 0 ? 0 : size - 1;
      break;
    case 2:
      c.claim = size + 1;
      break;
    case 3:
      c.claim = 0;
      break;
    default:
      c.claim = bytes[0] / 8u * 64u;
      break;
  }
  constexpr std::size_t chunks[] = {1, 2, 7, 512, 64 * 1024};
  c.chunk = chunks[bytes[2] % std::size(chunks)];
  const auto length = static_cast<std::uint32_t>(payload.size());
  c.compressedSize = length;
  switch (bytes[3] % 4) {
    case 1:
      c.compressedSize = length / 2;
      break;
    case 2:
      c.compressedSize = length + 1000;
      break;
    case 3:
      c.compressedSize = 0xFFFFFFF3;
      break;
    default:
      break;
  }
  c.window = windowSizeFrom(bytes[1]);
  return c;
}

}  // namespace

int runInflation(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4) return 0;
  const InflationCase c = inflationCaseOf(bytes);
  return testing::inflationAgrees(c.payload, c.claim, c.compressedSize, c.window, c.chunk) ? 0 : 1;
}

int runInflaters(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4) return 0;
  const InflationCase c = inflationCaseOf(bytes);
  // The inflater's fast loop built for each instruction set that runs here.
  for (const InstructionSet set : InstructionSets) {
    if (!instructionSetRuns(set)) continue;
    if (!testing::inflatersDisagree(c.payload, c.claim, c.compressedSize, c.window, c.chunk, set).empty()) return 1;
  }
  return 0;
}

}  // namespace objtable::fuzz
