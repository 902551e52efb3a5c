// libFuzzer target: the project's inflater against zlib's, driven the same
// way, which must hand over the same bytes and find the same fault at the
// same place on every payload, claim, window and input chunk.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (objtable::fuzz::runInflaters({data, size}) != 0) std::abort();
  return 0;
}
