// Test support: owns the output held back until the document has been checked
// whole, where the tests, fuzzers and benchmarks collect a reader's rows.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace objtable {

// What the document stage writes. The payload's checksum comes at the very
// end of the stream, so nothing is shown until the whole stream has inflated
// and passed: the text is held in chunks (never copied to grow) and the
// driver writes it out then, or drops it.
class HeldOutput {
 public:
  void append(std::string_view bytes) {
    if (bytes.size() > room_) {
      appendAcrossChunks(bytes);
      return;
    }
    if (bytes.empty()) return;  // its data may be null, which memcpy must not see
    std::memcpy(at_, bytes.data(), bytes.size());
    at_ += bytes.size();
    room_ -= bytes.size();
  }
  void append(char byte) {
    if (room_ == 0) startChunk();
    *at_++ = byte;
    --room_;
  }
  std::size_t size() const noexcept;
  // Writes everything held to `out`, in order.
  void writeTo(std::FILE* out) const;

  // The first chunk suits a small table; later ones are larger so that a
  // big table needs few of them. Pages of a chunk that are never written
  // are never backed by memory.
  static constexpr std::size_t FirstChunkSize = std::size_t{64} << 10;
  static constexpr std::size_t ChunkSize = std::size_t{1} << 20;

 private:
  struct Chunk {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity;
  };
  void startChunk();
  void appendAcrossChunks(std::string_view bytes);

  std::vector<Chunk> chunks_;
  char* at_ = nullptr;
  std::size_t room_ = 0;
};

}  // namespace objtable
