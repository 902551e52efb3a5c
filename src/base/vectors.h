// Base: owns the vector operations every kernel is made of, one struct per
// instruction set, so that a kernel written once as a template over them
// runs in each: the classifier and the shape reader compare bytes with
// them, Adler-32 and the line-feed counter sum with them. Every load reads
// Width bytes at the given place, all of which must be readable; bit i of
// a mask stands for byte i of the vector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace objtable::vectors {

#if defined(__SSE2__)

struct Sse2 {
  static constexpr std::size_t Width = 16;
  using Vector = __m128i;

  static std::uint32_t equal(const char* a, const char* b) noexcept {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(a), load(b))));
  }
  static std::uint32_t equalTo(const char* a, char c) noexcept {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(a), _mm_set1_epi8(c))));
  }

  static Vector load(const void* at) noexcept { return _mm_loadu_si128(static_cast<const __m128i*>(at)); }
  static Vector zero() noexcept { return _mm_setzero_si128(); }
  // All ones in each byte that is `c`, zero elsewhere.
  static Vector bytesEqualTo(Vector x, char c) noexcept { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); }
  static Vector subtractBytes(Vector a, Vector b) noexcept { return _mm_sub_epi8(a, b); }
  static Vector add32(Vector a, Vector b) noexcept { return _mm_add_epi32(a, b); }
  static Vector weights16(short w0, short w1, short w2, short w3, short w4, short w5, short w6, short w7) noexcept {
    return _mm_setr_epi16(w0, w1, w2, w3, w4, w5, w6, w7);
  }
  // The unsigned bytes of `a` and `b` summed into 32-bit lanes.
  static Vector byteSums32(Vector a, Vector b) noexcept {
    return _mm_add_epi32(_mm_sad_epu8(a, zero()), _mm_sad_epu8(b, zero()));
  }
  // The unsigned bytes of `x`, each times its weight (the low eight by
  // `low`, the high eight by `high`), summed into 32-bit lanes.
  static Vector weightedBytes32(Vector x, Vector low, Vector high) noexcept {
    return _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(x, zero()), low),
                         _mm_madd_epi16(_mm_unpackhi_epi8(x, zero()), high));
  }
  // The sum of the 32-bit lanes, and of the unsigned bytes.
  static std::uint64_t laneSum32(Vector lanes) noexcept {
    alignas(16) std::uint32_t v[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(v), lanes);
    return std::uint64_t{v[0]} + v[1] + v[2] + v[3];
  }
  static std::uint64_t byteSum(Vector bytes) noexcept {
    const __m128i sums = _mm_sad_epu8(bytes, zero());
    return static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) +
           static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
};

// Only for code compiled for AVX2 and run where the processor has it.
struct Avx2 {
  static constexpr std::size_t Width = 32;
  [[gnu::target("avx2")]] static std::uint32_t equal(const char* a, const char* b) noexcept {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, y)));
  }
  [[gnu::target("avx2")]] static std::uint32_t equalTo(const char* a, char c) noexcept {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, _mm256_set1_epi8(c))));
  }
};

using Narrow = Sse2;

#elif defined(__wasm_simd128__)

struct Simd128 {
  static constexpr std::size_t Width = 16;
  using Vector = v128_t;

  static std::uint32_t equal(const char* a, const char* b) noexcept {
    return wasm_i8x16_bitmask(wasm_i8x16_eq(wasm_v128_load(a), wasm_v128_load(b)));
  }
  static std::uint32_t equalTo(const char* a, char c) noexcept {
    return wasm_i8x16_bitmask(wasm_i8x16_eq(wasm_v128_load(a), wasm_i8x16_splat(c)));
  }

  static Vector load(const void* at) noexcept { return wasm_v128_load(at); }
  static Vector zero() noexcept { return wasm_i32x4_splat(0); }
  static Vector bytesEqualTo(Vector x, char c) noexcept { return wasm_i8x16_eq(x, wasm_i8x16_splat(c)); }
  static Vector subtractBytes(Vector a, Vector b) noexcept { return wasm_i8x16_sub(a, b); }
  static Vector add32(Vector a, Vector b) noexcept { return wasm_i32x4_add(a, b); }
  static Vector weights16(short w0, short w1, short w2, short w3, short w4, short w5, short w6, short w7) noexcept {
    return wasm_i16x8_make(w0, w1, w2, w3, w4, w5, w6, w7);
  }
  static Vector byteSums32(Vector a, Vector b) noexcept {
    const v128_t pairs = wasm_i16x8_add(wasm_u16x8_extadd_pairwise_u8x16(a), wasm_u16x8_extadd_pairwise_u8x16(b));
    return wasm_u32x4_extadd_pairwise_u16x8(pairs);
  }
  static Vector weightedBytes32(Vector x, Vector low, Vector high) noexcept {
    return wasm_i32x4_add(wasm_i32x4_dot_i16x8(wasm_u16x8_extend_low_u8x16(x), low),
                          wasm_i32x4_dot_i16x8(wasm_u16x8_extend_high_u8x16(x), high));
  }
  static std::uint64_t laneSum32(Vector lanes) noexcept {
    return std::uint64_t{wasm_u32x4_extract_lane(lanes, 0)} + wasm_u32x4_extract_lane(lanes, 1) +
           wasm_u32x4_extract_lane(lanes, 2) + wasm_u32x4_extract_lane(lanes, 3);
  }
  static std::uint64_t byteSum(Vector bytes) noexcept {
    return laneSum32(wasm_u32x4_extadd_pairwise_u16x8(wasm_u16x8_extadd_pairwise_u8x16(bytes)));
  }
};

using Narrow = Simd128;

#endif

// No vectors: readers compare a byte at a time (a Width of 0).
struct Bytewise {
  static constexpr std::size_t Width = 0;
};

#if !defined(__SSE2__) && !defined(__wasm_simd128__)
using Narrow = Bytewise;
#endif

// The 16-byte vectors every build has, when it has any.
inline constexpr bool HasNarrow = Narrow::Width != 0;

// Whether `a` and `b` hold the same bytes, reading none past either. In
// WebAssembly 16 bytes a step, the last step overlapping the one before:
// its C library compares a byte at a time. Elsewhere the C library's own,
// which is vectorised.
inline bool sameBytes(std::string_view a, std::string_view b) noexcept {
#if defined(__wasm_simd128__)
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char* x = a.data();
  const char* y = b.data();
  if (n >= Simd128::Width) {
    constexpr std::uint32_t All = (1u << Simd128::Width) - 1;
    for (std::size_t at = 0; at + Simd128::Width < n; at += Simd128::Width) {
      if (Simd128::equal(x + at, y + at) != All) return false;
    }
    return Simd128::equal(x + n - Simd128::Width, y + n - Simd128::Width) == All;
  }
  // Under 16 bytes: two 8-byte or 4-byte words that overlap, or bytes.
  const auto wordsEqual = [&](auto word) {
    decltype(word) p, q, r, s;
    std::memcpy(&p, x, sizeof p), std::memcpy(&q, y, sizeof q);
    std::memcpy(&r, x + n - sizeof r, sizeof r), std::memcpy(&s, y + n - sizeof s, sizeof s);
    return ((p ^ q) | (r ^ s)) == 0;
  };
  if (n >= 8) return wordsEqual(std::uint64_t{});
  if (n >= 4) return wordsEqual(std::uint32_t{});
  for (std::size_t at = 0; at < n; ++at) {
    if (x[at] != y[at]) return false;
  }
  return true;
#else
  return a == b;
#endif
}

}  // namespace objtable::vectors
