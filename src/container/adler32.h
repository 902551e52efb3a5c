// Container reader: owns the Adler-32 checksum of the inflated payload, with
// one kernel per instruction set (base/processor.h chooses).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/processor.h"

namespace objtable::checksum {

// The value of no bytes at all, where every running checksum starts.
inline constexpr std::uint32_t Adler32Start = 1;

// The running checksum `adler` continued over `size` bytes at `bytes`.
using Adler32Update = std::uint32_t (*)(std::uint32_t adler, const unsigned char* bytes, std::size_t size) noexcept;

// The definition, one byte at a time: the portable kernel, and what the
// other kernels are held to.
std::uint32_t adler32Bytes(std::uint32_t adler, const unsigned char* bytes, std::size_t size) noexcept;

// The kernel for `set`, which must run here.
Adler32Update adler32Of(InstructionSet set) noexcept;

}  // namespace objtable::checksum
