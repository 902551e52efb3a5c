// libFuzzer target: changes and a document from the bytes, rewritten and
// checked against the writing rules.
#include <cstddef>
#include <cstdint>

#include "edit_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return objtable::fuzz::runEdit({data, size});
}
