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
// arbitrary bytes, from a file and from memory: four leading bytes pick the
// claim (exact, one short, one over, 0 or a small value; for a stream zlib
// rejects, "exact" is what it writes before the fault), the window, the
// input chunk, the compressed size (the payload's, shorter or longer) and an
// edit of the zlib header and trailer (check bits set right, the trailer
// set to the true checksum, then cut or flipped); the rest is the payload.
// Returns 0 when the two agree, 1 when they do not.
int runInflation(std::span<const std::uint8_t> bytes);

// The same choices from the same bytes, the project's inflater against
// zlib's as the container drives them, with the inflater's fast loop of
// each instruction set: the same bytes handed over and the same fault, found
// at the same place. Returns 0 when they agree, 1 when not.
int runInflaters(std::span<const std::uint8_t> bytes);

// The edit of the zlib header and trailer that runInflation makes, by
// `edit` (its fourth byte shifted right by two): none, the check bits set
// right, or that and the true trailer, cut or with one bit flipped.
std::vector<std::uint8_t> withWrapperEdited(std::span<const std::uint8_t> payload, unsigned edit);

// What a document stage did with a text seen through a window of `window`
// bytes: a line per call to its sink ("table", or "row" and the six values
// in brackets) and a last line for how it ended ("returned", "FormatError
// <fault> at <offset>", "exception"). Compared as text, so that a
// difference shows where it begins. Only what a caller can see is
// recorded: how much of the text a stage asked for is not, since the stage
// always drains the stream before anything is shown.
// With a FormatError, also the line and column its document told for it.
struct StageRecord {
  std::string calls;
  std::vector<std::vector<std::string>> rows;
  std::optional<FormatError> error;
  std::optional<detail::TextPosition> errorPosition;
};
StageRecord recordStage(DocumentStage stage, std::string_view text, std::size_t window);

// Where the structural reader (with every kernel this processor runs) does
// anything other than the node reader's export on the same text and window,
// or a reader's fault has a line and column other than textPositionAt's
// over the whole text: empty when they agree, else both records.
std::string readersDisagree(std::string_view text, std::size_t window);

// The bytes as a document (after a first byte that picks the window) through
// both readers. Returns 0 when they agree, 1 when not.
int runDifferential(std::span<const std::uint8_t> bytes);

// The bytes as a document (after a first byte that picks the reader's
// window) through the check: its findings in document order, each where
// textPositionAt puts its offset, and its error, when any, last and the
// reader's own fault at the same offset and place. Returns 0 when so, 1
// when not.
int runCheck(std::span<const std::uint8_t> bytes);
// The same over a text and a window: empty when so, else what is wrong.
std::string checkDisagrees(std::string_view text, std::size_t window);

}  // namespace objtable::fuzz
