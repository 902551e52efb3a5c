// Base: owns the instruction sets the kernels are written for, what the
// processor running the code can do, and the one choice among them, made
// once at start for every kernel (classification, Adler-32, line feeds, the
// inflater's fast loop).
#pragma once

#include <cstdint>
#include <string_view>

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
#if defined(__SSE2__)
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
