// The inflation of a container's payload, shared by the source the build
// reads with and the one the tests name: where the compressed bytes come
// from, the zlib format around the raw deflate data and the source that
// drives an inflater over it. Kept apart from `payloadSource`'s choice
// among inflaters so that a program built with the project's own never
// links zlib's.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <type_traits>

#include "base/byte_order.h"
#include "base/processor.h"
#include "base/uninitialised_buffer.h"
#include "container/adler32.h"
#include "container/container.h"
#include "document/document_text.h"
#include "inflate/inflater.h"

namespace objtable::inflation {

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
  // zlib counts its input in 32 bits: at most that at a time.
  MemoryInput(std::span<const unsigned char> bytes, std::size_t chunkSize)
      : rest_(bytes), chunkSize_(std::clamp<std::size_t>(chunkSize, 1, std::numeric_limits<std::uint32_t>::max())) {}
  std::span<const unsigned char> next() override {
    const std::size_t n = std::min(rest_.size(), chunkSize_);
    const auto piece = rest_.first(n);
    rest_ = rest_.subspan(n);
    return piece;
  }

 private:
  std::span<const unsigned char> rest_;
  std::size_t chunkSize_;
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
inline bool headerPasses(unsigned char cmf, unsigned char flg) noexcept {
  return (cmf * 256u + flg) % 31 == 0 && (cmf & 0x0F) == Deflate && (cmf >> 4) <= LargestWindow;
}
}  // namespace zlib_format

// An inflater (zlib's inflate(), or the project's own, which behaves as it
// does) on the raw deflate data, driven exactly as zlib's one-shot
// uncompress drives zlib's, but in pieces: input taken a chunk at a time,
// output handed over a window at a time, and in total never more output than the
// header's claim. The zlib header and trailer are read here, the trailer
// checked against an Adler-32 computed here, while each window's bytes are
// fresh in the cache. So the verdict is uncompress's with that claim as
// capacity: more output than claimed, a stream cut short or corrupt, a
// preset dictionary, a wrong checksum are all rejected; bytes after the
// trailer are never read.
template <class Inflater>
class InflatingSource final : public DocumentSource {
 public:
  InflatingSource(std::unique_ptr<PayloadInput> input, std::uint32_t inflatedSize, InstructionSet kernels)
      : input_(std::move(input)),
        // uncompress gives a claim of 0 a one-byte scratch buffer of its own,
        // whose contents never count as output; so does this.
        outputLeft_(inflatedSize == 0 ? 1 : inflatedSize),
        discardOutput_(inflatedSize == 0),
        adler32_(checksum::adler32Of(kernels)),
        inflater_(makeInflater(kernels)) {}

  std::size_t produce(std::span<char> into) override {
    if (ended_) return 0;
    if (!headerRead_) readHeader();
    for (;;) {
      refillInput();
      char* out = discardOutput_ ? &scratch_ : into.data();
      const std::size_t room = discardOutput_ ? 1 : into.size();
      io().nextOut = reinterpret_cast<unsigned char*>(out);
      io().availOut = static_cast<std::size_t>(std::min<std::uint64_t>(room, outputLeft_));
      const std::size_t before = io().availOut;
      const inflate::Status status = inflater_.run();
      const std::size_t produced = before - io().availOut;
      outputLeft_ -= produced;
      check_ = adler32_(check_, reinterpret_cast<const unsigned char*>(out), produced);
      if (status == inflate::Status::End) {
        checkTrailer();
        ended_ = true;
        return discardOutput_ ? 0 : produced;
      }
      if (status != inflate::Status::Progress) throw StreamRejected{faultOf(status)};
      if (produced != 0 && !discardOutput_) return produced;
    }
  }

 private:
  inflate::Buffers& io() { return inflater_.io; }

  static Inflater makeInflater(InstructionSet kernels) {
    if constexpr (std::is_constructible_v<Inflater, InstructionSet>) {
      return Inflater(kernels);
    } else {
      return Inflater();
    }
  }

  // Only what the input supplies, up to the compressed size, goes to the
  // inflater: a stream that ends within it inflates, one cut short is
  // rejected.
  void refillInput() {
    if (io().availIn != 0 || inputDone_) return;
    const std::span<const unsigned char> piece = input_->next();
    inputDone_ = piece.empty();
    io().nextIn = piece.data();
    io().availIn = piece.size();
  }

  // The next `n` bytes of input, taken past the inflater, or a stream cut
  // short.
  void take(unsigned char* into, unsigned n) {
    while (n != 0) {
      refillInput();
      if (io().availIn == 0) throw StreamRejected{endedInput()};
      const unsigned piece = static_cast<unsigned>(std::min<std::size_t>(n, io().availIn));
      std::memcpy(into, io().nextIn, piece);
      io().nextIn += piece;
      io().availIn -= piece;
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

  // At the deflate data's end the inflater has consumed its last byte and no
  // more,
  // so the trailer is what follows in the input.
  void checkTrailer() {
    unsigned char trailer[zlib_format::TrailerSize];
    take(trailer, zlib_format::TrailerSize);
    if (loadBigEndian32(std::span<const unsigned char, 4>(trailer)) != check_) {
      throw StreamRejected{StreamFault::ChecksumFailed};
    }
  }

  StreamFault endedInput() const { return input_->failed() ? StreamFault::ReadFailed : StreamFault::CutShort; }

  StreamFault faultOf(inflate::Status status) {
    if (status == inflate::Status::Corrupt) return StreamFault::Corrupt;
    // Stalled: no progress was possible. Either the input is used up before
    // the stream's end, or the claim is and the stream wants to write more.
    if (io().availIn == 0 && inputDone_) return endedInput();
    return StreamFault::LargerThanClaimed;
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
  Inflater inflater_;
};


template <class Inflater>
std::unique_ptr<DocumentSource> sourceWith(std::unique_ptr<PayloadInput> input, std::uint32_t inflatedSize,
                                           InstructionSet kernels) {
  return std::make_unique<InflatingSource<Inflater>>(std::move(input), inflatedSize, kernels);
}

inline std::unique_ptr<PayloadInput> memoryInput(std::span<const unsigned char> payload, std::uint32_t compressedSize,
                                                 std::size_t inputChunkSize) {
  return std::make_unique<MemoryInput>(payload.first(std::min<std::size_t>(payload.size(), compressedSize)),
                                       inputChunkSize);
}

}  // namespace objtable::inflation
