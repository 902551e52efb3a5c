// libFuzzer target: the streaming inflater against zlib's uncompress, which
// must agree on every payload, claim, window and input chunk.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (objtable::fuzz::runInflation({data, size}) != 0) std::abort();
  return 0;
}
