// Container reader: owns the container's 52-byte header layout and its
// checks, and the document text, which inflates from the zlib payload as it
// is read, through a window of fixed size.
//
// A container is three tagged blocks (magic, version byte, fields) followed by
// the sizes and one zlib stream. All integers are 32-bit little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace objtable {

// Header layout, in file order. The three uninterpreted fields (offsets 4, 28
// and 48) are never decoded.
namespace ContainerHeader {
inline constexpr std::size_t Size = 52;
inline constexpr std::string_view FirstMagic = "QZF";
inline constexpr std::string_view SecondMagic = "QZH";
inline constexpr std::string_view ThirdMagic = "QZf";
inline constexpr std::uint8_t BlockVersion = 2;
inline constexpr std::uint32_t SecondBlockValues[3] = {8, 3, 1};
inline constexpr std::uint32_t FormatMagic = 0x0637F2BD;
// The section length covers the compressed size, the inflated size and the
// uninterpreted field at 48, then the payload.
inline constexpr std::uint32_t SectionOverhead = 12;

inline constexpr std::size_t FirstMagicAt = 0;
inline constexpr std::size_t FirstVersionAt = 3;
inline constexpr std::size_t SecondMagicAt = 8;
inline constexpr std::size_t SecondVersionAt = 11;
inline constexpr std::size_t SecondValuesAt = 12;  // three 32-bit values
inline constexpr std::size_t ThirdMagicAt = 24;
inline constexpr std::size_t ThirdVersionAt = 27;
inline constexpr std::size_t FormatMagicAt = 32;
inline constexpr std::size_t SectionLengthAt = 36;
inline constexpr std::size_t CompressedSizeAt = 40;
inline constexpr std::size_t InflatedSizeAt = 44;
}  // namespace ContainerHeader

// The one reader of the header's 32-bit little-endian integers.
inline std::uint32_t loadLittleEndian32(std::span<const unsigned char, 4> bytes) noexcept {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Raised while the document is read when the payload turns out not to
// inflate: corrupt data, a stream cut short, more output than the header
// claims, a preset dictionary. The container is then rejected as a whole,
// whatever the readers made of the bytes before.
struct StreamRejected {};

// Where the document's bytes come from; internal to the container reader.
class DocumentSource;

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

 private:
  std::unique_ptr<DocumentSource> source_;
  // windowSize + MaxKept bytes, not cleared: only what was inflated is read,
  // and a small document touches only the pages it fills.
  std::unique_ptr<char[]> window_;
  std::size_t windowSize_;
  std::size_t filled_ = 0;
  std::uint64_t offset_ = 0;
};

// Reads and checks the container header from `file`, positioned at its start,
// and returns the document, which inflates from the file as it is read (the
// file must stay open until then). Returns nothing when the header fails a
// check. Does not close the file. May throw std::bad_alloc.
std::optional<DocumentText> readContainerPayload(std::FILE* file,
                                                 std::size_t windowSize = DocumentText::DefaultWindowSize);

// The payload on its own: at most `compressedSize` bytes from `file`, read in
// chunks of `inputChunkSize`, inflated as zlib's one-shot uncompress would
// inflate them into a buffer of `inflatedSize` bytes, with the same verdict.
DocumentText inflatingDocument(std::FILE* file, std::uint32_t compressedSize, std::uint32_t inflatedSize,
                               std::size_t windowSize = DocumentText::DefaultWindowSize,
                               std::size_t inputChunkSize = 64 * 1024);

}  // namespace objtable
