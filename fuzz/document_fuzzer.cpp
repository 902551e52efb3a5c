// libFuzzer target: document texts through the readers and the export.
#include <cstddef>
#include <cstdint>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  objtable::fuzz::runDocument({data, size});
  return 0;
}
