// The Adler-32 kernels. Both vector kernels take 32 bytes a step and keep
// per-lane partial sums, folded into the two 16-bit sums and reduced modulo
// 65521 once per chunk. The AVX2 one is compiled for AVX2 on its own, so the
// build needs no flag and runs on any x86-64 processor.
#include "container/adler32.h"
#include "base/processor.h"

#include <algorithm>

#if defined(__SSE2__)
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace objtable::checksum {
namespace {

constexpr std::uint32_t Modulus = 65521;
// The most bytes after which the sums, started below the modulus, still fit
// in 32 bits (zlib's NMAX), rounded down to whole steps of 32.
constexpr std::size_t Chunk = 5552 / 32 * 32;

std::uint32_t combine(std::uint64_t low, std::uint64_t high) noexcept {
  return static_cast<std::uint32_t>((high % Modulus) << 16 | (low % Modulus));
}

#if defined(__SSE2__)

std::uint64_t laneSum(__m128i lanes) noexcept {
  alignas(16) std::uint32_t v[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(v), lanes);
  return std::uint64_t{v[0]} + v[1] + v[2] + v[3];
}

// Per chunk of n steps of 32 bytes, starting from sums (a, b):
//   a' = a + the sum of the bytes
//   b' = b + 32n * a + 32 * (sum over steps of the bytes before that step)
//          + the sum over steps of (32 - i) * byte i of the step.
// `before` gathers the bytes-before sums, `weighted` the last term.
std::uint32_t adler32Sse2(std::uint32_t adler, const unsigned char* bytes, std::size_t size) noexcept {
  std::uint64_t low = adler & 0xFFFF;
  std::uint64_t high = adler >> 16;
  const __m128i zero = _mm_setzero_si128();
  const __m128i weights[4] = {_mm_setr_epi16(32, 31, 30, 29, 28, 27, 26, 25),
                              _mm_setr_epi16(24, 23, 22, 21, 20, 19, 18, 17),
                              _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9), _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1)};
  while (size >= 32) {
    const std::size_t steps = std::min(size, Chunk) / 32;
    __m128i sum = zero;
    __m128i before = zero;
    __m128i weighted = zero;
    for (std::size_t s = 0; s < steps; ++s, bytes += 32) {
      const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
      const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16));
      before = _mm_add_epi32(before, sum);
      sum = _mm_add_epi32(sum, _mm_add_epi32(_mm_sad_epu8(first, zero), _mm_sad_epu8(second, zero)));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(first, zero), weights[0]));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(first, zero), weights[1]));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(second, zero), weights[2]));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(second, zero), weights[3]));
    }
    high += 32 * steps * low + 32 * laneSum(before) + laneSum(weighted);
    low += laneSum(sum);
    low %= Modulus;
    high %= Modulus;
    size -= 32 * steps;
  }
  return adler32Bytes(combine(low, high), bytes, size);
}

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
    // own count and branch were a fifth of the work.
    std::size_t s = 0;
    for (; s + 2 <= steps; s += 2, bytes += 64) {
      const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
      const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
      before = _mm256_add_epi32(before, sum);
      sum = _mm256_add_epi32(sum, _mm256_sad_epu8(first, zero));
      weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(first, weights), ones));
      before = _mm256_add_epi32(before, sum);
      sum = _mm256_add_epi32(sum, _mm256_sad_epu8(second, zero));
      weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(second, weights), ones));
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

#elif defined(__wasm_simd128__)

std::uint64_t laneSum(v128_t lanes) noexcept {
  return std::uint64_t{wasm_u32x4_extract_lane(lanes, 0)} + wasm_u32x4_extract_lane(lanes, 1) +
         wasm_u32x4_extract_lane(lanes, 2) + wasm_u32x4_extract_lane(lanes, 3);
}

// The SSE2 kernel's steps in WebAssembly's 128-bit SIMD, standing in its
// place (and the AVX2 one's) in that build: the byte-by-byte definition was
// two fifths of the WebAssembly reader's time.
std::uint32_t adler32Simd128(std::uint32_t adler, const unsigned char* bytes, std::size_t size) noexcept {
  std::uint64_t low = adler & 0xFFFF;
  std::uint64_t high = adler >> 16;
  const v128_t zero = wasm_i32x4_splat(0);
  const v128_t weights[4] = {wasm_i16x8_make(32, 31, 30, 29, 28, 27, 26, 25),
                             wasm_i16x8_make(24, 23, 22, 21, 20, 19, 18, 17),
                             wasm_i16x8_make(16, 15, 14, 13, 12, 11, 10, 9), wasm_i16x8_make(8, 7, 6, 5, 4, 3, 2, 1)};
  while (size >= 32) {
    const std::size_t steps = std::min(size, Chunk) / 32;
    v128_t sum = zero;
    v128_t before = zero;
    v128_t weighted = zero;
    for (std::size_t s = 0; s < steps; ++s, bytes += 32) {
      const v128_t first = wasm_v128_load(bytes);
      const v128_t second = wasm_v128_load(bytes + 16);
      before = wasm_i32x4_add(before, sum);
      const v128_t pairs =
          wasm_i16x8_add(wasm_u16x8_extadd_pairwise_u8x16(first), wasm_u16x8_extadd_pairwise_u8x16(second));
      sum = wasm_i32x4_add(sum, wasm_u32x4_extadd_pairwise_u16x8(pairs));
      weighted = wasm_i32x4_add(weighted, wasm_i32x4_dot_i16x8(wasm_u16x8_extend_low_u8x16(first), weights[0]));
      weighted = wasm_i32x4_add(weighted, wasm_i32x4_dot_i16x8(wasm_u16x8_extend_high_u8x16(first), weights[1]));
      weighted = wasm_i32x4_add(weighted, wasm_i32x4_dot_i16x8(wasm_u16x8_extend_low_u8x16(second), weights[2]));
      weighted = wasm_i32x4_add(weighted, wasm_i32x4_dot_i16x8(wasm_u16x8_extend_high_u8x16(second), weights[3]));
    }
    high += 32 * steps * low + 32 * laneSum(before) + laneSum(weighted);
    low += laneSum(sum);
    low %= Modulus;
    high %= Modulus;
    size -= 32 * steps;
  }
  return adler32Bytes(combine(low, high), bytes, size);
}

constexpr Adler32Update adler32Sse2 = adler32Simd128;
constexpr Adler32Update adler32Avx2 = adler32Simd128;

#else

constexpr Adler32Update adler32Sse2 = adler32Bytes;
constexpr Adler32Update adler32Avx2 = adler32Bytes;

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

bool adler32Runs(Adler32Kernel kernel) noexcept { return kernel != Adler32Kernel::Avx2 || processorHasAvx2(); }

Adler32Update adler32Of(Adler32Kernel kernel) noexcept {
  switch (kernel) {
    case Adler32Kernel::Sse2:
      return adler32Sse2;
    case Adler32Kernel::Avx2:
      return adler32Avx2;
    default:
      return adler32Bytes;
  }
}

Adler32Update bestAdler32() noexcept {
  static const Adler32Update best = adler32Of(processorHasAvx2() ? Adler32Kernel::Avx2 : Adler32Kernel::Sse2);
  return best;
}

}  // namespace objtable::checksum
