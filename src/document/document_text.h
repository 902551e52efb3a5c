// Document text: owns the inflated document as the readers see it, a window
// of fixed size that slides forward over a source of bytes, and the signal
// that the source turned out unsound. Knows nothing of zlib or of files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "document/fault.h"
#include "document/position_counter.h"
#include "objtable/faults.h"

namespace objtable {

// Raised while the document is read when the payload turns out not to
// inflate. The container is then rejected as a whole, whatever the readers
// made of the bytes before: an unsound stream never shows rows.
struct StreamRejected final : Fault {
  explicit StreamRejected(StreamFault f) noexcept : Fault(FaultKind::Stream), fault(f) {}
  StreamFault fault;
};

// Produces the text's bytes in order. Once it has returned 0 (the end of the
// text) it returns 0 for good.
class DocumentSource {
 public:
  virtual ~DocumentSource() = default;
  // Writes up to `into.size()` (at least 1) next bytes; returns how many, 0
  // only at the end of the text. Throws StreamRejected.
  virtual std::size_t produce(std::span<char> into) = 0;
};

// A text already in memory as a source (the caller keeps it alive), for a
// reader that wraps the source in one of its own.
std::unique_ptr<DocumentSource> sourceOfText(std::string_view text);

// The inflated document, delivered through a window that slides forward. It
// is not NUL-terminated and never held whole: only the window's bytes are in
// memory, and a reader that needs a byte or two of look-ahead across the
// window's end keeps them (at most MaxKept) when it slides.
class DocumentText {
 public:
  static constexpr std::size_t DefaultWindowSize = 256 * 1024;
  static constexpr std::size_t MaxKept = 8;

  // An already inflated text (tests, fuzzing, benchmarks), delivered through
  // the same window as an inflated one. The text must outlive the document.
  explicit DocumentText(std::string_view text, std::size_t windowSize = DefaultWindowSize);
  DocumentText(std::unique_ptr<DocumentSource> source, std::size_t windowSize);
  DocumentText(DocumentText&&) noexcept;
  DocumentText& operator=(DocumentText&&) noexcept;
  ~DocumentText();

  // The bytes inflated and not yet dropped.
  const char* windowBegin() const noexcept { return window_.get(); }
  const char* windowEnd() const noexcept { return window_.get() + filled_; }
  // Offset in the whole text of the window's first byte.
  std::uint64_t windowOffset() const noexcept { return offset_; }

  // Drops the window's bytes before `keepFrom` (at most MaxKept may follow
  // it), moves the rest to the front and inflates more after them. Returns
  // false when nothing more came: the end of the text. Pointers into the
  // window do not survive a slide. Throws StreamRejected.
  bool slide(const char* keepFrom);

  // Inflates and checks what the readers left unread, so that nothing of an
  // unsound stream is ever shown. Throws StreamRejected.
  void drain();

  // Line and column are counted as the window drops its bytes, so a
  // position can be told only for what the window still holds, and for the
  // offsets a reader asked to be kept: each of the PinCount pins keeps the
  // position of one offset (of an ASCII byte, such as a tag's '<') when the
  // window drops it, and its first PinnedBytes bytes (for a fault's
  // excerpt). Pinning again replaces what the pin kept.
  static constexpr std::size_t PinCount = 2;
  static constexpr std::size_t ObjectPin = 0, TagPin = 1;  // the readers' faults behind the window
  static constexpr std::size_t PinnedBytes = 168;
  void pin(std::size_t pin, std::uint64_t offset) noexcept {
    Pin& p = pins_[pin];
    p.offset = offset;
    p.kept = false;
    p.held = 0;
  }

  // Where an offset stands and up to `following` (at most PinnedBytes)
  // bytes from it on, fewer where the text ends.
  struct Place {
    detail::TextPosition position;
    std::string following;
  };
  // Both for an offset the window holds (up to its end) or one a pin kept;
  // nothing for any other. For after the reading: to judge a character
  // that runs past the window, and to gather what follows, it slides on
  // (before drain()). Throws StreamRejected.
  std::optional<Place> placeOf(std::uint64_t offset, std::size_t following);
  std::optional<detail::TextPosition> positionAt(std::uint64_t offset);

 private:
  std::unique_ptr<DocumentSource> source_;
  // windowSize + MaxKept bytes, not cleared: only what was inflated is read,
  // and a small document touches only the pages it fills.
  std::unique_ptr<char[]> window_;
  std::size_t windowSize_;
  std::size_t filled_ = 0;
  std::uint64_t offset_ = 0;
  // The position at the window's first byte.
  detail::PositionCounter counted_;
  struct Pin {
    std::uint64_t offset = UINT64_MAX;
    bool kept = false;
    detail::TextPosition position;
    std::size_t held = 0;  // of bytes, gathered as windows drop them
    char bytes[PinnedBytes];
  };
  Pin pins_[PinCount];

  void countDropped(std::string_view dropped);
  void gatherPinned(Pin& pin) noexcept;
};

}  // namespace objtable
