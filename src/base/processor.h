// Base: owns the instruction sets the kernels are written for, what the
// processor running the code can do, and the one choice among them, made
// once at start for every kernel (classification, Adler-32, line feeds, the
// inflater's fast loop).
#pragma once

#include <cstdint>
#include <string_view>

// glibc's own record of the processor (its header is C that clang's C++
// rejects, so clang builds ask the compiler's runtime instead).
#if defined(__SSE2__) && defined(__GLIBC__) && !defined(__clang__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define OBJTABLE_LOADER_CPU_FEATURES 1
#endif

namespace objtable {

enum class InstructionSet : std::uint8_t {
  Portable,  // C++ alone: the byte-by-byte definitions, which every build has
  Sse2,      // the base every x86-64 processor has
  Avx2,      // x86, where the processor has it (with BMI1 and BMI2, which every such processor has)
  Simd128,   // WebAssembly's 128-bit SIMD
};

// Every set, the preferred first: the chosen set is the first that runs.
inline constexpr InstructionSet InstructionSets[] = {InstructionSet::Avx2, InstructionSet::Sse2,
                                                     InstructionSet::Simd128, InstructionSet::Portable};

// Whether this build holds kernels for `set`.
inline constexpr bool instructionSetBuilt(InstructionSet set) noexcept {
  switch (set) {
    case InstructionSet::Portable:
      return true;
    case InstructionSet::Sse2:
    case InstructionSet::Avx2:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case InstructionSet::Simd128:
#if defined(__wasm_simd128__)
      return true;
#else
      return false;
#endif
  }
  return false;
}

// Whether this build holds kernels for `set` and this processor runs them.
inline bool instructionSetRuns(InstructionSet set) noexcept {
#if defined(OBJTABLE_LOADER_CPU_FEATURES)
  // What the C library found when the program started, the system's
  // support for the wider registers included. The compiler's own query
  // would run its constructor at every start, a dozen CPUID instructions,
  // each a trip to the host under a hypervisor: a few per cent of the
  // tool's run on a small file.
  if (set == InstructionSet::Avx2) {
    return CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(BMI1) && CPU_FEATURE_ACTIVE(BMI2);
  }
#elif defined(__SSE2__)
  if (set == InstructionSet::Avx2) {
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
  }
#endif
  return instructionSetBuilt(set);
}

// The set every kernel runs in, asked of the processor once. A caller that
// needs another (the tests, the benchmarks) names it to the kernel's own
// `...Of(InstructionSet)`.
inline InstructionSet chosenInstructionSet() noexcept {
  static const InstructionSet chosen = [] {
    for (const InstructionSet set : InstructionSets) {
      if (instructionSetRuns(set)) return set;
    }
    return InstructionSet::Portable;
  }();
  return chosen;
}

inline std::string_view instructionSetName(InstructionSet set) noexcept {
  switch (set) {
    case InstructionSet::Sse2:
      return "SSE2";
    case InstructionSet::Avx2:
      return "AVX2";
    case InstructionSet::Simd128:
      return "SIMD128";
    default:
      return "portable";
  }
}

}  // namespace objtable
