// The sliding window over the document's bytes.
#include "document/document_text.h"

#include "base/uninitialised_buffer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace objtable {
namespace {

// A text already in memory; the caller keeps it alive.
class TextInMemory final : public DocumentSource {
 public:
  explicit TextInMemory(std::string_view text) : rest_(text) {}
  std::size_t produce(std::span<char> into) override {
    const std::size_t n = std::min(into.size(), rest_.size());
    if (n == 0) return 0;  // an empty text's data may be null, which memcpy must not see
    std::memcpy(into.data(), rest_.data(), n);
    rest_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view rest_;
};

}  // namespace

std::unique_ptr<DocumentSource> sourceOfText(std::string_view text) { return std::make_unique<TextInMemory>(text); }

DocumentText::DocumentText(std::string_view text, std::size_t windowSize)
    : DocumentText(sourceOfText(text), windowSize) {}

DocumentText::DocumentText(std::unique_ptr<DocumentSource> source, std::size_t windowSize)
    : source_(std::move(source)),
      window_(makeUninitialisedBuffer<char>(std::max<std::size_t>(windowSize, 1) + MaxKept)),
      windowSize_(std::max<std::size_t>(windowSize, 1)) {}

DocumentText::DocumentText(DocumentText&&) noexcept = default;
DocumentText& DocumentText::operator=(DocumentText&&) noexcept = default;
DocumentText::~DocumentText() = default;

bool DocumentText::slide(const char* keepFrom) {
  const auto kept = static_cast<std::size_t>(windowEnd() - keepFrom);
  const auto dropped = static_cast<std::size_t>(keepFrom - windowBegin());
  countDropped({window_.get(), dropped});
  for (Pin& pin : pins_) gatherPinned(pin);
  std::memmove(window_.get(), keepFrom, kept);
  offset_ += dropped;
  filled_ = kept;
  // New bytes come a window's size at a time, whatever was kept; a caller
  // that kept more than it may still never writes past the buffer.
  if (kept > MaxKept) throw InternalFault("kept more than a window's look-ahead");
  const std::size_t produced = source_->produce({window_.get() + kept, windowSize_});
  filled_ += produced;
  return produced != 0;
}

// Counts the bytes a slide drops, stopping at each pin among them to keep
// its position: a pin's byte is ASCII, so the byte itself ends any sequence
// before it.
void DocumentText::countDropped(std::string_view dropped) {
  std::uint64_t at = offset_;
  const std::uint64_t end = offset_ + dropped.size();
  for (;;) {
    Pin* next = nullptr;
    for (Pin& pin : pins_) {
      if (!pin.kept && pin.offset >= at && pin.offset < end && (!next || pin.offset < next->offset)) next = &pin;
    }
    const std::uint64_t upTo = next ? next->offset : end;
    counted_.count(dropped.substr(static_cast<std::size_t>(at - offset_), static_cast<std::size_t>(upTo - at)));
    at = upTo;
    if (!next) return;
    next->position = counted_.positionBefore(dropped.substr(static_cast<std::size_t>(at - offset_)));
    next->kept = true;
  }
}

// A kept pin gathers its bytes from each window until it holds enough: the
// next window begins at or before where the last one's bytes ended.
void DocumentText::gatherPinned(Pin& pin) noexcept {
  if (!pin.kept || pin.held == PinnedBytes) return;
  const std::uint64_t from = pin.offset + pin.held;
  const std::uint64_t end = offset_ + filled_;
  if (from < offset_ || from >= end) return;
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(PinnedBytes - pin.held, end - from));
  std::memcpy(pin.bytes + pin.held, window_.get() + (from - offset_), n);
  pin.held += n;
}

std::optional<DocumentText::Place> DocumentText::placeOf(std::uint64_t offset, std::size_t following) {
  // A character begun before the offset is judged on all its bytes: at
  // most three follow it.
  const std::size_t wanted = std::min(std::max<std::size_t>(following, 3), PinnedBytes);
  Place place;
  std::uint64_t next = 0;  // the offset of the next byte to gather
  std::optional<detail::PositionCounter> counter;
  if (offset < offset_) {
    const Pin* kept = nullptr;
    for (const Pin& pin : pins_) {
      if (pin.kept && pin.offset == offset) kept = &pin;
    }
    if (!kept) return std::nullopt;
    place.position = kept->position;
    place.following.assign(kept->bytes, std::min(kept->held, wanted));
    next = offset + kept->held;
  } else {
    const std::size_t into = static_cast<std::size_t>(std::min<std::uint64_t>(offset - offset_, filled_));
    counter = counted_;
    counter->count({window_.get(), into});
    next = offset_ + into;
  }
  while (place.following.size() < wanted) {
    const std::uint64_t end = offset_ + filled_;
    if (next >= offset_ && next < end) {
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(wanted - place.following.size(), end - next));
      place.following.append(window_.get() + (next - offset_), n);
      next += n;
      continue;
    }
    if (next < offset_ || !slide(windowEnd())) break;
  }
  if (counter) place.position = counter->positionBefore(std::string_view(place.following).substr(0, 3));
  place.following.resize(std::min(place.following.size(), following));
  return place;
}

std::optional<detail::TextPosition> DocumentText::positionAt(std::uint64_t offset) {
  const std::optional<Place> place = placeOf(offset, 0);
  if (!place) return std::nullopt;
  return place->position;
}

void DocumentText::drain() {
  offset_ += filled_;
  filled_ = 0;
  while (const std::size_t produced = source_->produce({window_.get(), windowSize_})) {
    offset_ += produced;
  }
}

}  // namespace objtable
