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

DocumentText::DocumentText(std::string_view text, std::size_t windowSize)
    : DocumentText(std::make_unique<TextInMemory>(text), windowSize) {}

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

std::optional<detail::TextPosition> DocumentText::positionAt(std::uint64_t offset) {
  if (offset < offset_) {
    for (const Pin& pin : pins_) {
      if (pin.kept && pin.offset == offset) return pin.position;
    }
    return std::nullopt;
  }
  const std::size_t into = static_cast<std::size_t>(std::min<std::uint64_t>(offset - offset_, filled_));
  detail::PositionCounter counter = counted_;
  counter.count({window_.get(), into});
  // A character begun before the offset is judged on all its bytes: at
  // most three follow it, which may still be to inflate.
  char ahead[3];
  std::size_t held = std::min<std::size_t>(filled_ - into, 3);
  std::memcpy(ahead, window_.get() + into, held);
  while (held < 3 && slide(windowEnd())) {
    const std::size_t more = std::min<std::size_t>(filled_, 3 - held);
    std::memcpy(ahead + held, window_.get(), more);
    held += more;
  }
  return counter.positionBefore({ahead, held});
}

void DocumentText::drain() {
  offset_ += filled_;
  filled_ = 0;
  while (const std::size_t produced = source_->produce({window_.get(), windowSize_})) {
    offset_ += produced;
  }
}

}  // namespace objtable
