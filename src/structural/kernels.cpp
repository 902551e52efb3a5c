// The classification kernels. The AVX2 one is compiled for AVX2 on its own,
// so the build needs no flag and the tool runs on any x86-64 processor: the
// processor is asked once, at the first document.
#include "structural/kernels.h"
#include "base/processor.h"

#if defined(__SSE2__)
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace objtable::structural {
namespace {

#if defined(__SSE2__)

// Bits of the bytes of `block` equal to `c`.
inline unsigned equalTo(__m128i block, char c) noexcept {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(c))));
}

void classifySse2(const char* bytes, BlockMasks& masks) noexcept {
  BlockMasks m{};
  std::uint64_t blank = 0;
  for (unsigned i = 0; i < 4; ++i) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
    const unsigned shift = 16 * i;
    m.open |= std::uint64_t{equalTo(block, '<')} << shift;
    m.close |= std::uint64_t{equalTo(block, '>')} << shift;
    const unsigned space = equalTo(block, ' ');
    m.space |= std::uint64_t{space} << shift;
    m.equals |= std::uint64_t{equalTo(block, '=')} << shift;
    m.quote |= std::uint64_t{equalTo(block, '"')} << shift;
    blank |= std::uint64_t{space | equalTo(block, '\n') | equalTo(block, '\t') | equalTo(block, '\r')} << shift;
  }
  m.other = ~blank;
  masks = m;
}

[[gnu::target("avx2")]] inline std::uint64_t equalTo(__m256i low, __m256i high, char c) noexcept {
  const __m256i wanted = _mm256_set1_epi8(c);
  const auto lowBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted)));
  const auto highBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted)));
  return std::uint64_t{lowBits} | std::uint64_t{highBits} << 32;
}

[[gnu::target("avx2")]] void classifyAvx2(const char* bytes, BlockMasks& masks) noexcept {
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
  masks.open = equalTo(low, high, '<');
  masks.close = equalTo(low, high, '>');
  masks.space = equalTo(low, high, ' ');
  masks.equals = equalTo(low, high, '=');
  masks.quote = equalTo(low, high, '"');
  masks.other = ~(masks.space | equalTo(low, high, '\n') | equalTo(low, high, '\t') | equalTo(low, high, '\r'));
}

#elif defined(__wasm_simd128__)

// WebAssembly's 128-bit SIMD, the same steps as the SSE2 kernel; it stands
// in for both x86 kernels.
inline unsigned equalTo(v128_t block, char c) noexcept {
  return static_cast<unsigned>(wasm_i8x16_bitmask(wasm_i8x16_eq(block, wasm_i8x16_splat(c))));
}

void classifySimd128(const char* bytes, BlockMasks& masks) noexcept {
  BlockMasks m{};
  std::uint64_t blank = 0;
  for (unsigned i = 0; i < 4; ++i) {
    const v128_t block = wasm_v128_load(bytes + 16 * i);
    const unsigned shift = 16 * i;
    m.open |= std::uint64_t{equalTo(block, '<')} << shift;
    m.close |= std::uint64_t{equalTo(block, '>')} << shift;
    const unsigned space = equalTo(block, ' ');
    m.space |= std::uint64_t{space} << shift;
    m.equals |= std::uint64_t{equalTo(block, '=')} << shift;
    m.quote |= std::uint64_t{equalTo(block, '"')} << shift;
    blank |= std::uint64_t{space | equalTo(block, '\n') | equalTo(block, '\t') | equalTo(block, '\r')} << shift;
  }
  m.other = ~blank;
  masks = m;
}

constexpr ClassifyBlock classifySse2 = classifySimd128;
constexpr ClassifyBlock classifyAvx2 = classifySimd128;

#else

constexpr ClassifyBlock classifySse2 = classifyBytes;
constexpr ClassifyBlock classifyAvx2 = classifyBytes;

#endif

}  // namespace

void classifyBytes(const char* bytes, BlockMasks& masks) noexcept {
  BlockMasks m{};
  for (unsigned i = 0; i < 64; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    const char c = bytes[i];
    if (c == '<') m.open |= bit;
    if (c == '>') m.close |= bit;
    if (c == ' ') m.space |= bit;
    if (c == '=') m.equals |= bit;
    if (c == '"') m.quote |= bit;
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') m.other |= bit;
  }
  masks = m;
}

bool kernelRuns(Kernel kernel) noexcept { return kernel == Kernel::Sse2 || processorHasAvx2(); }

ClassifyBlock classifierOf(Kernel kernel) noexcept { return kernel == Kernel::Avx2 ? classifyAvx2 : classifySse2; }

Kernel bestKernel() noexcept {
  static const Kernel best = processorHasAvx2() ? Kernel::Avx2 : Kernel::Sse2;
  return best;
}

ClassifyBlock bestClassifier() noexcept { return classifierOf(bestKernel()); }

}  // namespace objtable::structural
