// Structural reader: owns the classification of 64 bytes of text into bit
// masks, with one kernel per instruction set and the choice between them.
#pragma once

#include <cstdint>

namespace objtable::structural {

// Bit i stands for byte i of the block. `other` is every byte that is not
// whitespace.
struct BlockMasks {
  std::uint64_t open;    // '<'
  std::uint64_t close;   // '>'
  std::uint64_t space;   // ' '
  std::uint64_t equals;  // '='
  std::uint64_t quote;   // '"'
  std::uint64_t other;   // not grammar::Whitespace
};

// Classifies the 64 bytes at `bytes`, all of which must be readable.
using ClassifyBlock = void (*)(const char* bytes, BlockMasks& masks) noexcept;

enum class Kernel {
  Sse2,  // the base every x86-64 processor has (classifyBytes elsewhere)
  Avx2,  // 32 bytes a step, where the processor has it
};

// The byte-by-byte definition of the masks: what a build without SSE2 runs,
// and what the tests hold the other kernels to.
void classifyBytes(const char* bytes, BlockMasks& masks) noexcept;

// Whether this processor can run `kernel`.
bool kernelRuns(Kernel kernel) noexcept;
// The kernel's classifier; it must run here.
ClassifyBlock classifierOf(Kernel kernel) noexcept;
// The best kernel this processor runs, and its classifier, found once, at
// the first call.
Kernel bestKernel() noexcept;
ClassifyBlock bestClassifier() noexcept;

}  // namespace objtable::structural
