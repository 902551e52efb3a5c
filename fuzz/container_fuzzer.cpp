// libFuzzer target: whole container files through the driver's path.
#include <cstddef>
#include <cstdint>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  objtable::fuzz::runContainer({data, size});
  return 0;
}
