// The classification kernels. The AVX2 one is compiled for AVX2 on its own,
// so the build needs no flag and the tool runs on any x86-64 processor: the
// processor is asked once, at the first document.
#include "structural/kernels.h"
#include "base/processor.h"

#include "stage/grammar.h"
#include "structural/vectors.h"

namespace objtable::structural {
namespace {

#if defined(__SSE2__) || defined(__wasm_simd128__)

// The masks of 64 bytes, from vectors of 16 or 32 of them.
template <typename Lanes>
inline void classifyWith(const char* bytes, BlockMasks& masks) noexcept {
  BlockMasks m{};
  std::uint64_t blank = 0;
  for (std::size_t at = 0; at < 64; at += Lanes::Width) {
    const auto equalTo = [&](char c) { return std::uint64_t{Lanes::equalTo(bytes + at, c)} << at; };
    m.open |= equalTo('<');
    m.close |= equalTo('>');
    m.space |= equalTo(' ');
    m.equals |= equalTo('=');
    m.quote |= equalTo('"');
    for (const char c : grammar::Whitespace) blank |= equalTo(c);
  }
  m.other = ~blank;
  masks = m;
}

#endif

#if defined(__SSE2__)

void classifySse2(const char* bytes, BlockMasks& masks) noexcept { classifyWith<vectors::Sse2>(bytes, masks); }

// Everything it calls is compiled into it, for AVX2.
[[gnu::target("avx2"), gnu::flatten]] void classifyAvx2(const char* bytes, BlockMasks& masks) noexcept {
  classifyWith<vectors::Avx2>(bytes, masks);
}

#elif defined(__wasm_simd128__)

// WebAssembly's 128-bit SIMD, the same steps as the SSE2 kernel; it stands
// in for both x86 kernels.
void classifySimd128(const char* bytes, BlockMasks& masks) noexcept { classifyWith<vectors::Simd128>(bytes, masks); }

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
    if (!grammar::isWhitespace(c)) m.other |= bit;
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
