// Structural reader: owns the classification of 64 bytes of text into bit
// masks, with one kernel per instruction set (base/processor.h chooses).
#pragma once

#include <cstdint>

#include "base/processor.h"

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

// The byte-by-byte definition of the masks: the portable kernel, and what
// the tests hold the other kernels to.
void classifyBytes(const char* bytes, BlockMasks& masks) noexcept;

// The kernel for `set`, which must run here.
ClassifyBlock classifierOf(InstructionSet set) noexcept;

}  // namespace objtable::structural
