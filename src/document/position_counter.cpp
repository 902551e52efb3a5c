// Counting lines and columns piece by piece. Line feeds are counted a
// vector at a time, in the chosen instruction set; only the bytes after a
// piece's last line feed are walked for their characters, and ASCII eight
// bytes at a time.
#include "document/position_counter.h"

#include <algorithm>
#include <cstring>

#include "base/vectors.h"

namespace objtable::detail {

std::size_t countLineFeedsBytes(const char* bytes, std::size_t size) noexcept {
  std::size_t count = 0;
  for (std::size_t i = 0; i < size; ++i) count += bytes[i] == '\n';
  return count;
}

namespace {

// Line feeds into byte counters, a block of loads at a time, summed before
// a counter could pass 255.
#if defined(__SSE2__) || defined(__wasm_simd128__)
template <typename Lanes>
std::size_t countLineFeedsWith(const char* bytes, std::size_t size) noexcept {
  using Vector = typename Lanes::Vector;
  const auto hits = [&](std::size_t at) { return Lanes::bytesEqualTo(Lanes::load(bytes + at), '\n'); };
  std::size_t count = 0;
  std::size_t i = 0;
  while (size - i >= 64) {
    const std::size_t rounds = std::min<std::size_t>((size - i) / 64, 127);
    Vector a = Lanes::zero(), b = Lanes::zero();
    for (std::size_t r = 0; r < rounds; ++r, i += 64) {
      a = Lanes::subtractBytes(a, hits(i));
      b = Lanes::subtractBytes(b, hits(i + 16));
      a = Lanes::subtractBytes(a, hits(i + 32));
      b = Lanes::subtractBytes(b, hits(i + 48));
    }
    count += Lanes::byteSum(a) + Lanes::byteSum(b);
  }
  return count + countLineFeedsBytes(bytes + i, size - i);
}
#endif

#if defined(__SSE2__)
[[gnu::target("avx2")]] inline __m256i lineFeedsAt(const char* at) noexcept {
  return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), _mm256_set1_epi8('\n'));
}

[[gnu::target("avx2")]] std::size_t countLineFeedsAvx2(const char* bytes, std::size_t size) noexcept {
  std::size_t count = 0;
  std::size_t i = 0;
  while (size - i >= 128) {
    const std::size_t rounds = std::min<std::size_t>((size - i) / 128, 127);
    __m256i a = _mm256_setzero_si256(), b = _mm256_setzero_si256();
    for (std::size_t r = 0; r < rounds; ++r, i += 128) {
      a = _mm256_sub_epi8(a, lineFeedsAt(bytes + i));
      b = _mm256_sub_epi8(b, lineFeedsAt(bytes + i + 32));
      a = _mm256_sub_epi8(a, lineFeedsAt(bytes + i + 64));
      b = _mm256_sub_epi8(b, lineFeedsAt(bytes + i + 96));
    }
    const __m256i sums = _mm256_add_epi64(_mm256_sad_epu8(a, _mm256_setzero_si256()),
                                          _mm256_sad_epu8(b, _mm256_setzero_si256()));
    const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    count += static_cast<std::size_t>(_mm_cvtsi128_si64(half)) +
             static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(half, half)));
  }
  return count + countLineFeedsWith<vectors::Sse2>(bytes + i, size - i);
}
#endif

std::size_t countLineFeeds(const char* bytes, std::size_t size) noexcept {
  static const CountLineFeeds count = lineFeedCounterOf(chosenInstructionSet());
  return count(bytes, size);
}

// The offset just past the last line feed of a piece that holds one.
std::size_t pastLastLineFeed(const char* bytes, std::size_t size) noexcept {
  std::size_t end = size;
  if constexpr (vectors::HasNarrow) {
    constexpr std::size_t Width = vectors::Narrow::Width;
    while (end >= Width) {
      const std::uint32_t hits = vectors::Narrow::equalTo(bytes + end - Width, '\n');
      if (hits != 0) return end - Width + static_cast<std::size_t>(31 - __builtin_clz(hits)) + 1;
      end -= Width;
    }
  }
  while (end > 0 && bytes[end - 1] != '\n') --end;
  return end;
}

// Whether `bytes` (fewer than four) could still grow into a well-formed
// sequence: some continuation makes one longer than they are.
bool mayGrowIntoSequence(std::string_view bytes) noexcept {
  if (bytes.empty() || bytes.size() >= 4) return false;
  for (const char fill : {'\x80', '\xA0'}) {  // one of them suits every lead's second-byte range
    char grown[4];
    std::memcpy(grown, bytes.data(), bytes.size());
    std::memset(grown + bytes.size(), fill, 4 - bytes.size());
    if (utf8SequenceLength({grown, 4}) > bytes.size()) return true;
  }
  return false;
}

}  // namespace

CountLineFeeds lineFeedCounterOf(InstructionSet set) noexcept {
  switch (set) {
#if defined(__SSE2__)
    case InstructionSet::Sse2:
      return countLineFeedsWith<vectors::Sse2>;
    case InstructionSet::Avx2:
      return countLineFeedsAvx2;
#elif defined(__wasm_simd128__)
    case InstructionSet::Simd128:
      return countLineFeedsWith<vectors::Simd128>;
#endif
    default:
      return countLineFeedsBytes;
  }
}

std::size_t PositionCounter::judgeWaiting(std::string_view ahead, bool moreToCome) noexcept {
  if (waitingSize_ == 0) return 0;
  char joined[6];
  const std::size_t taken = std::min<std::size_t>(ahead.size(), 3);
  std::memcpy(joined, waiting_, waitingSize_);
  std::memcpy(joined + waitingSize_, ahead.data(), taken);
  const std::string_view bytes(joined, waitingSize_ + taken);
  std::size_t i = 0;
  while (i < waitingSize_) {
    const std::string_view from = bytes.substr(i);
    const std::size_t length = utf8SequenceLength(from);
    if (length == 0 && moreToCome && ahead.size() < 3 && mayGrowIntoSequence(from)) {
      // Still cut off: every byte of the piece joins the wait.
      std::memmove(waiting_, from.data(), from.size());
      waitingSize_ = from.size();
      return ahead.size();
    }
    ++position_.column;
    i += length == 0 ? 1 : length;
  }
  waitingSize_ = 0;
  return i - (bytes.size() - taken);
}

void PositionCounter::count(std::string_view piece) noexcept {
  piece.remove_prefix(judgeWaiting(piece, true));
  if (waitingSize_ != 0 || piece.empty()) return;
  // The bytes a sequence waiting took were continuations, never a line feed.
  if (const std::size_t lineFeeds = countLineFeeds(piece.data(), piece.size()); lineFeeds != 0) {
    position_.line += lineFeeds;
    position_.column = 1;
    piece.remove_prefix(pastLastLineFeed(piece.data(), piece.size()));
  }
  std::size_t i = 0;
  const std::size_t size = piece.size();
  while (i < size) {
    // A run of ASCII, eight bytes at a time where it is long.
    const std::size_t runFrom = i;
    while (size - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, piece.data() + i, 8);
      if ((word & 0x8080808080808080u) != 0) break;
      i += 8;
    }
    while (i < size && static_cast<unsigned char>(piece[i]) < 0x80) ++i;
    position_.column += i - runFrom;
    if (i == size) break;
    const std::string_view from = piece.substr(i);
    const std::size_t length = utf8SequenceLength(from);
    if (length == 0 && mayGrowIntoSequence(from)) {
      std::memcpy(waiting_, from.data(), from.size());
      waitingSize_ = from.size();
      return;
    }
    ++position_.column;
    i += length == 0 ? 1 : length;
  }
}

TextPosition PositionCounter::positionBefore(std::string_view ahead) const noexcept {
  PositionCounter judged = *this;
  judged.judgeWaiting(ahead, false);
  return judged.position_;
}

}  // namespace objtable::detail
