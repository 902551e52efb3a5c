// The classification kernels. The AVX2 one is compiled for AVX2 on its own,
// so the build needs no flag and the tool runs on any x86-64 processor.
#include "structural/kernels.h"

#include "base/vectors.h"
#include "stage/grammar.h"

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

void classifySimd128(const char* bytes, BlockMasks& masks) noexcept { classifyWith<vectors::Simd128>(bytes, masks); }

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

ClassifyBlock classifierOf(InstructionSet set) noexcept {
  switch (set) {
#if defined(__SSE2__)
    case InstructionSet::Sse2:
      return classifySse2;
    case InstructionSet::Avx2:
      return classifyAvx2;
#elif defined(__wasm_simd128__)
    case InstructionSet::Simd128:
      return classifySimd128;
#endif
    default:
      return classifyBytes;
  }
}

}  // namespace objtable::structural
