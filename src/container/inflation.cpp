// Reads the container header, and inflates the payload as the document is
// read.
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "container/container.h"
#include "text/uninitialized_array.h"

namespace objtable {
namespace {

namespace H = ContainerHeader;

// Where the compressed bytes come from: at most the compressed size, from a
// file a chunk at a time or from memory at once.
class PayloadInput {
 public:
  virtual ~PayloadInput() = default;
  // The next bytes, empty when there are no more. Valid until the next call.
  virtual std::span<const unsigned char> next() = 0;
  virtual bool failed() const { return false; }
};

class FileInput final : public PayloadInput {
 public:
  FileInput(std::FILE* file, std::uint64_t limit, std::size_t chunkSize)
      : file_(file),
        left_(limit),
        chunkSize_(std::max<std::size_t>(chunkSize, 1)),
        chunk_(text::uninitializedArray<unsigned char>(chunkSize_)) {}
  std::span<const unsigned char> next() override {
    if (left_ == 0) return {};
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(chunkSize_, left_));
    const std::size_t got = std::fread(chunk_.get(), 1, wanted, file_);
    left_ = got < wanted ? 0 : left_ - got;
    return {chunk_.get(), got};
  }
  bool failed() const override { return std::ferror(file_) != 0; }

 private:
  std::FILE* file_;
  std::uint64_t left_;
  std::size_t chunkSize_;
  std::unique_ptr<unsigned char[]> chunk_;
};

class MemoryInput final : public PayloadInput {
 public:
  explicit MemoryInput(std::span<const unsigned char> bytes) : rest_(bytes) {}
  // zlib counts its input in 32 bits: a piece at a time.
  std::span<const unsigned char> next() override {
    const std::size_t n = std::min<std::size_t>(rest_.size(), std::numeric_limits<uInt>::max());
    const auto piece = rest_.first(n);
    rest_ = rest_.subspan(n);
    return piece;
  }

 private:
  std::span<const unsigned char> rest_;
};

// zlib's inflate() driven exactly as its one-shot uncompress drives it, but
// in pieces: input taken a chunk at a time, output handed over a window at a
// time, and in total never more output than the header's claim. So the
// verdict is uncompress's with that claim as capacity: more output than
// claimed, a stream cut short or corrupt, a preset dictionary are all
// rejected; bytes after the stream's end are never read.
class InflatingSource final : public DocumentSource {
 public:
  InflatingSource(std::unique_ptr<PayloadInput> input, std::uint32_t inflatedSize)
      : input_(std::move(input)),
        // uncompress gives a claim of 0 a one-byte scratch buffer of its own,
        // whose contents never count as output; so does this.
        outputLeft_(inflatedSize == 0 ? 1 : inflatedSize),
        discardOutput_(inflatedSize == 0) {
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
      if (rc != Z_OK) throw StreamRejected{faultOf(rc)};
      if (produced != 0 && !discardOutput_) return produced;
    }
  }

 private:
  // Only what the input supplies, up to the compressed size, goes to zlib:
  // a stream that ends within it inflates, one cut short is rejected.
  void refillInput() {
    if (stream_.avail_in != 0 || inputDone_) return;
    const std::span<const unsigned char> piece = input_->next();
    inputDone_ = piece.empty();
    stream_.next_in = const_cast<Bytef*>(piece.data());  // zlib's interface; it never writes there
    stream_.avail_in = static_cast<uInt>(piece.size());
  }

  StreamFault faultOf(int rc) const {
    switch (rc) {
      case Z_NEED_DICT:
        return StreamFault::PresetDictionary;
      case Z_MEM_ERROR:
        throw std::bad_alloc();
      case Z_DATA_ERROR:
        return stream_.msg != nullptr && std::strcmp(stream_.msg, "incorrect data check") == 0
                   ? StreamFault::ChecksumFailed
                   : StreamFault::Corrupt;
      default:
        // Z_BUF_ERROR: no progress was possible. Either the input is used up
        // before the stream's end, or the claim is and the stream wants to
        // write more.
        if (stream_.avail_in == 0 && inputDone_) {
          return input_->failed() ? StreamFault::ReadFailed : StreamFault::CutShort;
        }
        return StreamFault::LargerThanClaimed;
    }
  }

  std::unique_ptr<PayloadInput> input_;
  std::uint64_t outputLeft_;
  bool discardOutput_;
  bool inputDone_ = false;
  bool ended_ = false;
  char scratch_ = 0;
  z_stream stream_{};
};

}  // namespace

DocumentText inflatingDocument(std::FILE* file, std::uint32_t compressedSize, std::uint32_t inflatedSize,
                               std::size_t windowSize, std::size_t inputChunkSize) {
  return DocumentText(std::make_unique<InflatingSource>(
                          std::make_unique<FileInput>(file, compressedSize, inputChunkSize), inflatedSize),
                      windowSize);
}

DocumentText inflatingDocument(std::span<const unsigned char> payload, std::uint32_t compressedSize,
                               std::uint32_t inflatedSize, std::size_t windowSize) {
  const auto supplied = payload.first(std::min<std::size_t>(payload.size(), compressedSize));
  return DocumentText(std::make_unique<InflatingSource>(std::make_unique<MemoryInput>(supplied), inflatedSize),
                      windowSize);
}

ContainerRead readContainer(std::FILE* file, std::size_t windowSize) {
  // One read of the whole header: a file that ends inside it leaves some
  // field unsupplied, which fails that field's check.
  unsigned char header[H::Size];
  errno = 0;
  const std::size_t got = std::fread(header, 1, H::Size, file);
  if (got != H::Size && std::ferror(file)) return {std::nullopt, HeaderCheck::Passed, errno != 0 ? errno : EIO};
  const HeaderVerdict verdict = checkHeader(std::span<const unsigned char>(header, got));
  if (verdict.failed != HeaderCheck::Passed) return {std::nullopt, verdict.failed};
  return {inflatingDocument(file, verdict.compressedSize, verdict.inflatedSize, windowSize)};
}

ContainerRead readContainer(std::span<const unsigned char> bytes, std::size_t windowSize) {
  const HeaderVerdict verdict = checkHeader(bytes.first(std::min(bytes.size(), H::Size)));
  if (verdict.failed != HeaderCheck::Passed) return {std::nullopt, verdict.failed};
  return {inflatingDocument(bytes.subspan(H::Size), verdict.compressedSize, verdict.inflatedSize, windowSize)};
}

std::optional<DocumentText> readContainerPayload(std::FILE* file, std::size_t windowSize) {
  return std::move(readContainer(file, windowSize).document);
}

}  // namespace objtable
