// Base: owns what the processor running the code can do, for the kernels
// that are chosen once at run time.
#pragma once

namespace objtable {

// Whether AVX2 instructions run here; never on a build without x86 SIMD.
inline bool processorHasAvx2() noexcept {
#if defined(__SSE2__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace objtable
