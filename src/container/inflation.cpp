// Reads the container header, and inflates the payload as the document is
// read.
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "base/uninitialised_buffer.h"
#include "container/adler32.h"
#include "container/container.h"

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
        chunk_(makeUninitialisedBuffer<unsigned char>(chunkSize_)) {}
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

// The zlib format around raw deflate data: a 2-byte header, then (with a
// preset dictionary) its 4-byte identifier, then the deflate data, then the
// Adler-32 of the inflated bytes, 4 bytes, most significant first.
namespace zlib_format {
constexpr unsigned HeaderSize = 2;
constexpr unsigned DictionaryIdSize = 4;
constexpr unsigned TrailerSize = 4;
constexpr unsigned Deflate = 8;        // the only compression method
constexpr unsigned LargestWindow = 7;  // CINFO: a window of 2^(CINFO + 8) bytes, at most 32 KiB
constexpr unsigned PresetDictionary = 0x20;

// The header's verdict exactly as zlib's inflate() gives it, in its order:
// the check bits, the method, the window size.
bool headerPasses(unsigned char cmf, unsigned char flg) noexcept {
  return (cmf * 256u + flg) % 31 == 0 && (cmf & 0x0F) == Deflate && (cmf >> 4) <= LargestWindow;
}
}  // namespace zlib_format

// zlib's inflate() on the raw deflate data, driven exactly as its one-shot
// uncompress drives it, but in pieces: input taken a chunk at a time, output
// handed over a window at a time, and in total never more output than the
// header's claim. The zlib header and trailer are read here, the trailer
// checked against an Adler-32 computed here, while each window's bytes are
// fresh in the cache. So the verdict is uncompress's with that claim as
// capacity: more output than claimed, a stream cut short or corrupt, a
// preset dictionary, a wrong checksum are all rejected; bytes after the
// trailer are never read.
class InflatingSource final : public DocumentSource {
 public:
  InflatingSource(std::unique_ptr<PayloadInput> input, std::uint32_t inflatedSize)
      : input_(std::move(input)),
        // uncompress gives a claim of 0 a one-byte scratch buffer of its own,
        // whose contents never count as output; so does this.
        outputLeft_(inflatedSize == 0 ? 1 : inflatedSize),
        discardOutput_(inflatedSize == 0),
        adler32_(checksum::bestAdler32()) {
    // The window is always zlib's largest: the header's CINFO only ever
    // allows a smaller one, and distances are not checked against it.
    if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) throw std::bad_alloc();  // nothing but memory can fail here
  }
  InflatingSource(const InflatingSource&) = delete;
  InflatingSource& operator=(const InflatingSource&) = delete;
  ~InflatingSource() override { inflateEnd(&stream_); }

  std::size_t produce(std::span<char> into) override {
    if (ended_) return 0;
    if (!headerRead_) readHeader();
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
      check_ = adler32_(check_, reinterpret_cast<const unsigned char*>(out), produced);
      if (rc == Z_STREAM_END) {
        checkTrailer();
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

  // The next `n` bytes of input, taken past zlib, or a stream cut short.
  void take(unsigned char* into, unsigned n) {
    while (n != 0) {
      refillInput();
      if (stream_.avail_in == 0) throw StreamRejected{endedInput()};
      const unsigned piece = std::min(n, static_cast<unsigned>(stream_.avail_in));
      std::memcpy(into, stream_.next_in, piece);
      stream_.next_in += piece;
      stream_.avail_in -= piece;
      into += piece;
      n -= piece;
    }
  }

  // As zlib reads the header: both bytes before any verdict, and with a
  // preset dictionary its identifier before asking for it.
  void readHeader() {
    unsigned char header[zlib_format::HeaderSize];
    take(header, zlib_format::HeaderSize);
    if (!zlib_format::headerPasses(header[0], header[1])) throw StreamRejected{StreamFault::Corrupt};
    if (header[1] & zlib_format::PresetDictionary) {
      unsigned char id[zlib_format::DictionaryIdSize];
      take(id, zlib_format::DictionaryIdSize);
      throw StreamRejected{StreamFault::PresetDictionary};
    }
    headerRead_ = true;
  }

  // At the deflate data's end zlib has consumed its last byte and no more,
  // so the trailer is what follows in the input.
  void checkTrailer() {
    unsigned char trailer[zlib_format::TrailerSize];
    take(trailer, zlib_format::TrailerSize);
    const std::uint32_t expected =
        std::uint32_t{trailer[0]} << 24 | std::uint32_t{trailer[1]} << 16 | std::uint32_t{trailer[2]} << 8 | trailer[3];
    if (expected != check_) throw StreamRejected{StreamFault::ChecksumFailed};
  }

  StreamFault endedInput() const { return input_->failed() ? StreamFault::ReadFailed : StreamFault::CutShort; }

  StreamFault faultOf(int rc) const {
    switch (rc) {
      case Z_MEM_ERROR:
        throw std::bad_alloc();
      case Z_DATA_ERROR:
        return StreamFault::Corrupt;
      default:
        // Z_BUF_ERROR: no progress was possible. Either the input is used up
        // before the stream's end, or the claim is and the stream wants to
        // write more.
        if (stream_.avail_in == 0 && inputDone_) return endedInput();
        return StreamFault::LargerThanClaimed;
    }
  }

  std::unique_ptr<PayloadInput> input_;
  std::uint64_t outputLeft_;
  bool discardOutput_;
  checksum::Adler32Update adler32_;
  std::uint32_t check_ = checksum::Adler32Start;
  bool headerRead_ = false;
  bool inputDone_ = false;
  bool ended_ = false;
  char scratch_ = 0;
  z_stream stream_{};
};

}  // namespace

namespace {

std::unique_ptr<DocumentSource> fileSource(std::FILE* file, std::uint32_t compressedSize, std::uint32_t inflatedSize,
                                           std::size_t inputChunkSize) {
  return std::make_unique<InflatingSource>(std::make_unique<FileInput>(file, compressedSize, inputChunkSize),
                                           inflatedSize);
}

std::unique_ptr<DocumentSource> memorySource(std::span<const unsigned char> payload, std::uint32_t compressedSize,
                                             std::uint32_t inflatedSize) {
  const auto supplied = payload.first(std::min<std::size_t>(payload.size(), compressedSize));
  return std::make_unique<InflatingSource>(std::make_unique<MemoryInput>(supplied), inflatedSize);
}

}  // namespace

DocumentText inflatingDocument(std::FILE* file, std::uint32_t compressedSize, std::uint32_t inflatedSize,
                               std::size_t windowSize, std::size_t inputChunkSize) {
  return DocumentText(fileSource(file, compressedSize, inflatedSize, inputChunkSize), windowSize);
}

DocumentText inflatingDocument(std::span<const unsigned char> payload, std::uint32_t compressedSize,
                               std::uint32_t inflatedSize, std::size_t windowSize) {
  return DocumentText(memorySource(payload, compressedSize, inflatedSize), windowSize);
}

PayloadRead readPayload(std::FILE* file) {
  // One read of the whole header: a file that ends inside it leaves some
  // field unsupplied, which fails that field's check.
  unsigned char header[H::Size];
  errno = 0;
  const std::size_t got = std::fread(header, 1, H::Size, file);
  if (got != H::Size && std::ferror(file)) return {nullptr, HeaderCheck::Passed, errno != 0 ? errno : EIO};
  const HeaderVerdict verdict = checkHeader(std::span<const unsigned char>(header, got));
  if (verdict.failed != HeaderCheck::Passed) return {nullptr, verdict.failed};
  constexpr std::size_t InputChunkSize = 64 * 1024;
  return {fileSource(file, verdict.compressedSize, verdict.inflatedSize, InputChunkSize), HeaderCheck::Passed, 0,
          verdict.inflatedSize};
}

PayloadRead readPayload(std::span<const unsigned char> bytes) {
  const HeaderVerdict verdict = checkHeader(bytes.first(std::min(bytes.size(), H::Size)));
  if (verdict.failed != HeaderCheck::Passed) return {nullptr, verdict.failed};
  return {memorySource(bytes.subspan(H::Size), verdict.compressedSize, verdict.inflatedSize), HeaderCheck::Passed, 0,
          verdict.inflatedSize};
}

namespace {

ContainerRead asDocument(PayloadRead read, std::size_t windowSize) {
  if (!read.source) return {std::nullopt, read.failed, read.readError};
  return {DocumentText(std::move(read.source), windowSize)};
}

}  // namespace

ContainerRead readContainer(std::FILE* file, std::size_t windowSize) {
  return asDocument(readPayload(file), windowSize);
}

ContainerRead readContainer(std::span<const unsigned char> bytes, std::size_t windowSize) {
  return asDocument(readPayload(bytes), windowSize);
}

std::optional<DocumentText> readContainerPayload(std::FILE* file, std::size_t windowSize) {
  return std::move(readContainer(file, windowSize).document);
}

}  // namespace objtable
