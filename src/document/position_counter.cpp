// Counting lines and columns piece by piece. Line feeds are counted a
// vector at a time; only the bytes after a piece's last line feed are
// walked for their characters, and ASCII eight bytes at a time.
#include "document/position_counter.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace objtable::detail {
namespace {

std::size_t countLineFeeds(const char* bytes, std::size_t size) noexcept {
  std::size_t count = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i lineFeed = _mm_set1_epi8('\n');
  while (size - i >= 16) {
    // Up to 255 blocks into byte counters, then summed.
    const std::size_t blocks = std::min<std::size_t>((size - i) / 16, 255);
    __m128i counters = _mm_setzero_si128();
    for (std::size_t b = 0; b < blocks; ++b, i += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(block, lineFeed));
    }
    const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  for (; i < size; ++i) count += bytes[i] == '\n';
  return count;
}

// The offset just past the last line feed of a piece that holds one.
std::size_t pastLastLineFeed(const char* bytes, std::size_t size) noexcept {
  std::size_t end = size;
#if defined(__SSE2__)
  const __m128i lineFeed = _mm_set1_epi8('\n');
  while (end >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + end - 16));
    const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lineFeed)));
    if (hits != 0) return end - 16 + static_cast<std::size_t>(31 - __builtin_clz(hits)) + 1;
    end -= 16;
  }
#endif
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
