// Fuzz harness: edits from arbitrary bytes, for the edit fuzzer and the
// replay of its regressions.
#pragma once

#include <cstdint>
#include <span>

namespace objtable::fuzz {

// The bytes as a list of changes and a document: the first byte is the
// number of changes (mod 8), then each change is five bytes (kind, object,
// like, field, value length, with 255 meaning 4097 bytes) and the value's
// bytes; the rest is the document. Rewrites the document's container and
// checks the outcome against the writing rules as the tests state them:
// the reference reader's splice, the table read back, the refusal's change
// and reason. Returns 0 when they agree (a failed check aborts).
int runEdit(std::span<const std::uint8_t> bytes);

}  // namespace objtable::fuzz
