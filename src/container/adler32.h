// Container reader: owns the Adler-32 checksum of the inflated payload, with
// one kernel per instruction set and the choice between them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace objtable::checksum {

// The value of no bytes at all, where every running checksum starts.
inline constexpr std::uint32_t Adler32Start = 1;

// The running checksum `adler` continued over `size` bytes at `bytes`.
using Adler32Update = std::uint32_t (*)(std::uint32_t adler, const unsigned char* bytes, std::size_t size) noexcept;

enum class Adler32Kernel {
  Bytes,  // the byte-by-byte definition, and what a build without SSE2 runs
  Sse2,   // 32 bytes a step, the base every x86-64 processor has
  Avx2,   // 32 bytes a step in one register, where the processor has it
};

// The definition, one byte at a time: what the other kernels are held to.
std::uint32_t adler32Bytes(std::uint32_t adler, const unsigned char* bytes, std::size_t size) noexcept;

// Whether this processor can run `kernel`.
bool adler32Runs(Adler32Kernel kernel) noexcept;
// The kernel's function; it must run here.
Adler32Update adler32Of(Adler32Kernel kernel) noexcept;
// The best kernel this processor runs, found once, at the first call.
Adler32Update bestAdler32() noexcept;

}  // namespace objtable::checksum
