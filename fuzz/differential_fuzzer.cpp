// libFuzzer target: document texts through the node reader's export and the
// structural reader, which must agree on every call to the sink and on how
// the stage ends.
#include <cstddef>
#include <cstdint>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (objtable::fuzz::runDifferential({data, size}) != 0) __builtin_trap();
  return 0;
}
