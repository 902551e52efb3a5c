// Reads and checks the container header, and inflates the payload as the
// document is read.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "container/container.h"

namespace objtable {

// Produces the text's bytes in order. Once it has returned 0 (the end of the
// text) it returns 0 for good.
class DocumentSource {
 public:
  virtual ~DocumentSource() = default;
  // Writes up to `into.size()` (at least 1) next bytes; returns how many, 0
  // only at the end of the text. Throws StreamRejected.
  virtual std::size_t produce(std::span<char> into) = 0;
};

namespace {

namespace H = ContainerHeader;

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

// zlib's inflate() driven exactly as its one-shot uncompress drives it, but
// in pieces: input read from the file a chunk at a time, output handed over a
// window at a time, and in total never more output than the header's claim.
// So the verdict is uncompress's with that claim as capacity: more output
// than claimed, a stream cut short or corrupt, a preset dictionary are all
// rejected; bytes after the stream's end are never read.
class InflatingSource final : public DocumentSource {
 public:
  InflatingSource(std::FILE* file, std::uint32_t compressedSize, std::uint32_t inflatedSize, std::size_t chunkSize)
      : file_(file),
        inputLeft_(compressedSize),
        // uncompress gives a claim of 0 a one-byte scratch buffer of its own,
        // whose contents never count as output; so does this.
        outputLeft_(inflatedSize == 0 ? 1 : inflatedSize),
        discardOutput_(inflatedSize == 0),
        inputSize_(std::max<std::size_t>(chunkSize, 1)),
        input_(std::make_unique_for_overwrite<unsigned char[]>(inputSize_)) {
    if (inflateInit(&stream_) != Z_OK) throw std::bad_alloc();  // nothing but memory can fail here
  }
  InflatingSource(const InflatingSource&) = delete;
  InflatingSource& operator=(const InflatingSource&) = delete;
  ~InflatingSource() override { inflateEnd(&stream_); }

  std::size_t produce(std::span<char> into) override {
    if (ended_) return 0;
    for (;;) {
      refillInput();
      char* out = discardOutput_ ? &scratch_ : into.data();
      const std::size_t room = discardOutput_ ? 1 : into.size();
      stream_.next_out = reinterpret_cast<Bytef*>(out);
      stream_.avail_out = static_cast<uInt>(std::min<std::uint64_t>(room, outputLeft_));
      const uInt before = stream_.avail_out;
      const int rc = inflate(&stream_, Z_NO_FLUSH);
      const std::size_t produced = before - stream_.avail_out;
      outputLeft_ -= produced;
      if (rc == Z_STREAM_END) {
        ended_ = true;
        return discardOutput_ ? 0 : produced;
      }
      // Z_BUF_ERROR here means no progress was possible: the input is used
      // up, or the claim is and the stream wants to write more.
      if (rc != Z_OK) throw StreamRejected{};
      if (produced != 0 && !discardOutput_) return produced;
    }
  }

 private:
  // Only what the file supplies, up to the compressed size, goes to zlib:
  // a stream that ends within it inflates, one cut short is rejected.
  void refillInput() {
    if (stream_.avail_in != 0 || inputLeft_ == 0) return;
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(inputSize_, inputLeft_));
    const std::size_t got = std::fread(input_.get(), 1, wanted, file_);
    inputLeft_ = got < wanted ? 0 : inputLeft_ - got;
    stream_.next_in = input_.get();
    stream_.avail_in = static_cast<uInt>(got);
  }

  std::FILE* file_;
  std::uint64_t inputLeft_;
  std::uint64_t outputLeft_;
  bool discardOutput_;
  bool ended_ = false;
  char scratch_ = 0;
  std::size_t inputSize_;
  std::unique_ptr<unsigned char[]> input_;
  z_stream stream_{};
};

struct PayloadSizes {
  std::uint32_t compressed;
  std::uint32_t inflated;
};

// The eleven checks in file order, stopping at the first failure.
std::optional<PayloadSizes> checkHeader(std::span<const unsigned char, H::Size> header) {
  const auto magicAt = [&](std::size_t at, std::string_view magic) {
    return std::memcmp(header.data() + at, magic.data(), magic.size()) == 0;
  };
  const auto u32At = [&](std::size_t at) { return loadLittleEndian32(header.subspan(at).first<4>()); };

  if (!magicAt(H::FirstMagicAt, H::FirstMagic)) return std::nullopt;                 // first magic
  if (header[H::FirstVersionAt] != H::BlockVersion) return std::nullopt;             // first version
  if (!magicAt(H::SecondMagicAt, H::SecondMagic)) return std::nullopt;               // second magic
  if (header[H::SecondVersionAt] != H::BlockVersion) return std::nullopt;            // second version
  if (u32At(H::SecondValuesAt + 0) != H::SecondBlockValues[0]) return std::nullopt;  // first value
  if (u32At(H::SecondValuesAt + 4) != H::SecondBlockValues[1]) return std::nullopt;  // second value
  if (u32At(H::SecondValuesAt + 8) != H::SecondBlockValues[2]) return std::nullopt;  // third value
  if (!magicAt(H::ThirdMagicAt, H::ThirdMagic)) return std::nullopt;                 // third magic
  if (header[H::ThirdVersionAt] != H::BlockVersion) return std::nullopt;             // third version
  if (u32At(H::FormatMagicAt) != H::FormatMagic) return std::nullopt;                // format magic
  const std::uint32_t compressed = u32At(H::CompressedSizeAt);
  // In 64 bits, so that a compressed size near 4 GiB cannot wrap the sum.
  if (std::uint64_t{u32At(H::SectionLengthAt)} < std::uint64_t{compressed} + H::SectionOverhead) return std::nullopt;
  return PayloadSizes{compressed, u32At(H::InflatedSizeAt)};
}

}  // namespace

DocumentText::DocumentText(std::string_view text, std::size_t windowSize)
    : DocumentText(std::make_unique<TextInMemory>(text), windowSize) {}

DocumentText::DocumentText(std::unique_ptr<DocumentSource> source, std::size_t windowSize)
    : source_(std::move(source)),
      window_(std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(windowSize, 1) + MaxKept)),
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
  if (kept > MaxKept) throw std::length_error("kept more than a window's look-ahead");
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

DocumentText inflatingDocument(std::FILE* file, std::uint32_t compressedSize, std::uint32_t inflatedSize,
                               std::size_t windowSize, std::size_t inputChunkSize) {
  return DocumentText(std::make_unique<InflatingSource>(file, compressedSize, inflatedSize, inputChunkSize),
                      windowSize);
}

std::optional<DocumentText> readContainerPayload(std::FILE* file, std::size_t windowSize) {
  // One read of the whole header: a file that ends inside it leaves some
  // field unsupplied, which fails that field's check.
  unsigned char header[H::Size];
  if (std::fread(header, 1, H::Size, file) != H::Size) return std::nullopt;
  const auto sizes = checkHeader(header);
  if (!sizes) return std::nullopt;
  return inflatingDocument(file, sizes->compressed, sizes->inflated, windowSize);
}

}  // namespace objtable
