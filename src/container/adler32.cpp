// The Adler-32 kernels. The vector kernels take 32 bytes a step and keep
// per-lane partial sums, folded into the two 16-bit sums and reduced modulo
// 65521 once per chunk. The AVX2 one is compiled for AVX2 on its own, so the
// build needs no flag and runs on any x86-64 processor.
#include "container/adler32.h"

#include <algorithm>

#include "base/vectors.h"

namespace objtable::checksum {
namespace {

constexpr std::uint32_t Modulus = 65521;
// The most bytes after which the sums, started below the modulus, still fit
// in 32 bits (zlib's NMAX), rounded down to whole steps of 32.
constexpr std::size_t Chunk = 5552 / 32 * 32;

std::uint32_t combine(std::uint64_t low, std::uint64_t high) noexcept {
  return static_cast<std::uint32_t>((high % Modulus) << 16 | (low % Modulus));
}

#if defined(__SSE2__) || defined(__wasm_simd128__)

// Per chunk of n steps of 32 bytes, starting from sums (a, b):
//   a' = a + the sum of the bytes
//   b' = b + 32n * a + 32 * (sum over steps of the bytes before that step)
//          + the sum over steps of (32 - i) * byte i of the step.
// `before` gathers the bytes-before sums, `weighted` the last term. In
// WebAssembly the byte-by-byte definition was two fifths of the reader's
// time.
template <typename Lanes>
std::uint32_t adler32With(std::uint32_t adler, const unsigned char* bytes, std::size_t size) noexcept {
  using Vector = typename Lanes::Vector;
  std::uint64_t low = adler & 0xFFFF;
  std::uint64_t high = adler >> 16;
  const Vector zero = Lanes::zero();
  const Vector weights[4] = {
      Lanes::weights16(32, 31, 30, 29, 28, 27, 26, 25), Lanes::weights16(24, 23, 22, 21, 20, 19, 18, 17),
      Lanes::weights16(16, 15, 14, 13, 12, 11, 10, 9), Lanes::weights16(8, 7, 6, 5, 4, 3, 2, 1)};
  while (size >= 32) {
    const std::size_t steps = std::min(size, Chunk) / 32;
    Vector sum = zero;
    Vector before = zero;
    Vector weighted = zero;
    for (std::size_t s = 0; s < steps; ++s, bytes += 32) {
      const Vector first = Lanes::load(bytes);
      const Vector second = Lanes::load(bytes + 16);
      before = Lanes::add32(before, sum);
      sum = Lanes::add32(sum, Lanes::byteSums32(first, second));
      weighted = Lanes::add32(weighted, Lanes::weightedBytes32(first, weights[0], weights[1]));
      weighted = Lanes::add32(weighted, Lanes::weightedBytes32(second, weights[2], weights[3]));
    }
    high += 32 * steps * low + 32 * Lanes::laneSum32(before) + Lanes::laneSum32(weighted);
    low += Lanes::laneSum32(sum);
    low %= Modulus;
    high %= Modulus;
    size -= 32 * steps;
  }
  return adler32Bytes(combine(low, high), bytes, size);
}

#endif

#if defined(__SSE2__)

std::uint64_t laneSum(__m128i lanes) noexcept { return vectors::Sse2::laneSum32(lanes); }

[[gnu::target("avx2")]] std::uint32_t adler32Avx2(std::uint32_t adler, const unsigned char* bytes,
                                                  std::size_t size) noexcept {
  std::uint64_t low = adler & 0xFFFF;
  std::uint64_t high = adler >> 16;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                                           13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  while (size >= 32) {
    const std::size_t steps = std::min(size, Chunk) / 32;
    __m256i sum = zero;
    __m256i before = zero;
    __m256i weighted = zero;
    // Two steps a turn of the loop, the same two written out: the loop's
    // own count and branch were a fifth of the work. Their weighted pairs
    // are added in 16 bits before they are widened: each is at most
    // 255 * (32 + 31), two of them still below 2^15.
    std::size_t s = 0;
    for (; s + 2 <= steps; s += 2, bytes += 64) {
      const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
      const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
      before = _mm256_add_epi32(before, sum);
      sum = _mm256_add_epi32(sum, _mm256_sad_epu8(first, zero));
      before = _mm256_add_epi32(before, sum);
      sum = _mm256_add_epi32(sum, _mm256_sad_epu8(second, zero));
      const __m256i pairs =
          _mm256_add_epi16(_mm256_maddubs_epi16(first, weights), _mm256_maddubs_epi16(second, weights));
      weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(pairs, ones));
    }
    if (s < steps) {
      const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
      before = _mm256_add_epi32(before, sum);
      sum = _mm256_add_epi32(sum, _mm256_sad_epu8(block, zero));
      weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(block, weights), ones));
      bytes += 32;
    }
    // Folded here rather than in a function taking a 256-bit value: a
    // by-value vector argument on Windows x64 goes through the stack, which
    // its compilers do not align to 32 bytes.
    high += 32 * steps * low +
            32 * (laneSum(_mm256_castsi256_si128(before)) + laneSum(_mm256_extracti128_si256(before, 1))) +
            laneSum(_mm256_castsi256_si128(weighted)) + laneSum(_mm256_extracti128_si256(weighted, 1));
    low += laneSum(_mm256_castsi256_si128(sum)) + laneSum(_mm256_extracti128_si256(sum, 1));
    low %= Modulus;
    high %= Modulus;
    size -= 32 * steps;
  }
  return adler32Bytes(combine(low, high), bytes, size);
}

#endif

}  // namespace

std::uint32_t adler32Bytes(std::uint32_t adler, const unsigned char* bytes, std::size_t size) noexcept {
  std::uint32_t low = adler & 0xFFFF;
  std::uint32_t high = adler >> 16;
  for (std::size_t i = 0; i < size; ++i) {
    low = (low + bytes[i]) % Modulus;
    high = (high + low) % Modulus;
  }
  return high << 16 | low;
}

Adler32Update adler32Of(InstructionSet set) noexcept {
  switch (set) {
#if defined(__SSE2__)
    case InstructionSet::Sse2:
      return adler32With<vectors::Sse2>;
    case InstructionSet::Avx2:
      return adler32Avx2;
#elif defined(__wasm_simd128__)
    case InstructionSet::Simd128:
      return adler32With<vectors::Simd128>;
#endif
    default:
      return adler32Bytes;
  }
}

}  // namespace objtable::checksum
