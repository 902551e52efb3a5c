// Structural reader: owns the vector compares the classification kernels
// and the shape reader are made of. Bit i of a mask stands for byte i of
// the vector at the given place, all of whose bytes must be readable.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace objtable::structural::vectors {

#if defined(__SSE2__)

struct Sse2 {
  static constexpr std::size_t Width = 16;
  static std::uint32_t equal(const char* a, const char* b) noexcept {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
  }
  static std::uint32_t equalTo(const char* a, char c) noexcept {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(c))));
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
  static std::uint32_t equal(const char* a, const char* b) noexcept {
    return wasm_i8x16_bitmask(wasm_i8x16_eq(wasm_v128_load(a), wasm_v128_load(b)));
  }
  static std::uint32_t equalTo(const char* a, char c) noexcept {
    return wasm_i8x16_bitmask(wasm_i8x16_eq(wasm_v128_load(a), wasm_i8x16_splat(c)));
  }
};

using Narrow = Simd128;

#else

// No vectors: readers compare a byte at a time (a Width of 0).
struct Bytewise {
  static constexpr std::size_t Width = 0;
};

using Narrow = Bytewise;

#endif

// The 16-byte vectors every build has, when it has any.
inline constexpr bool HasNarrow = Narrow::Width != 0;

}  // namespace objtable::structural::vectors
