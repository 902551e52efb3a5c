// libFuzzer target: document texts through the check, which must never
// crash, keep its findings in order and in place, and end, where the reader
// faults, with that very fault at its offset.
#include <cstddef>
#include <cstdint>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (objtable::fuzz::runCheck({data, size}) != 0) __builtin_trap();
  return 0;
}
