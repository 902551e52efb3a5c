// Fuzz harness: runs the tool's own code over arbitrary bytes, in process.
// Shared by the libFuzzer targets and by the tests that replay every input
// that ever failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "stage/document_stage.h"
#include "stage/format_error.h"
#include "document/document_text.h"

namespace objtable::fuzz {

// The window sizes an input may pick with one byte: tiny ones put a window's
// edge inside every token and look-ahead.
std::size_t windowSizeFrom(std::uint8_t choice);

// The bytes as a whole container file (after a first byte that picks the
// window): the driver's path after the file opened (container reader, export,
// the handling of FormatError and of memory exhaustion), with the
// output discarded. Returns the exit status.
int runContainer(std::span<const std::uint8_t> bytes);

// The bytes as an inflated document (after a first byte that picks the
// window): the declaration reader, the element reader over every element,
// and the export. Returns 0, or -1 for a FormatError from the export.
int runDocument(std::span<const std::uint8_t> bytes);

// Whether the streaming inflater agrees with zlib's one-shot uncompress on
// arbitrary bytes, from a file and from memory: four leading bytes pick the claim (exact, one
// short, one over, 0 or a small value), the window, the input chunk and the
// compressed size (the payload's, shorter or longer); the rest is the
// payload. Returns 0 when the two agree, 1 when they do not.
int runInflation(std::span<const std::uint8_t> bytes);

// How the text given to a document stage ends: as a text ends, or with the
// stream rejected where more was asked for, which shows whether two stages
// ask for the same bytes.
enum class TextEnding { Clean, Rejected };

// What a document stage did with a text seen through a window of `window`
// bytes: a line per call to its sink ("table", or "row" and the six values
// in brackets) and a last line for how it ended ("returned", "FormatError
// <fault> at <offset>", "stream rejected", "exception"). Compared as text,
// so that a difference shows where it begins.
struct StageRecord {
  std::string calls;
  std::vector<std::vector<std::string>> rows;
  std::optional<FormatError> error;
};
StageRecord recordStage(DocumentStage stage, std::string_view text, std::size_t window, TextEnding ending);

// Where the structural reader (with every kernel this processor runs) does
// anything other than the node reader's export on the same text, window and
// ending: empty when they agree, else both records.
std::string readersDisagree(std::string_view text, std::size_t window, TextEnding ending);

// The bytes as a document (after a first byte that picks the window) through
// both readers, with both endings. Returns 0 when they agree, 1 when not.
int runDifferential(std::span<const std::uint8_t> bytes);

}  // namespace objtable::fuzz
