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

void DocumentText::drain() {
  offset_ += filled_;
  filled_ = 0;
  while (const std::size_t produced = source_->produce({window_.get(), windowSize_})) {
    offset_ += produced;
  }
}

}  // namespace objtable
