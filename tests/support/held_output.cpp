// The held output's chunks.
#include "held_output.h"

#include "base/uninitialised_buffer.h"

namespace objtable {

// Sums every chunk's capacity and subtracts the room left. Only the last chunk can have room,
// because a new chunk starts only when room_ is zero.
std::size_t HeldOutput::size() const noexcept {
  std::size_t total = 0;
  for (const Chunk& chunk : chunks_) total += chunk.capacity;
  return total - room_;
}

// The first chunk takes FirstChunkSize and every later one takes ChunkSize. at_ and room_ then
// point into the new chunk, so the earlier chunks are never touched again.
void HeldOutput::startChunk() {
  const std::size_t capacity = chunks_.empty() ? FirstChunkSize : ChunkSize;
  chunks_.push_back({makeUninitialisedBuffer<char>(capacity), capacity});
  at_ = chunks_.back().bytes.get();
  room_ = capacity;
}

void HeldOutput::appendAcrossChunks(std::string_view bytes) {
  while (!bytes.empty()) {
    if (room_ == 0) startChunk();
    // The copy is bounded by room_, so a piece larger than a chunk fills several chunks in turn.
    const std::size_t n = bytes.size() < room_ ? bytes.size() : room_;
    std::memcpy(at_, bytes.data(), n);
    at_ += n;
    room_ -= n;
    bytes.remove_prefix(n);
  }
}

void HeldOutput::writeTo(std::FILE* out) const {
  for (std::size_t i = 0; i < chunks_.size(); ++i) {
    // Every chunk but the last is full, so only the last one subtracts room_.
    const std::size_t used = i + 1 == chunks_.size() ? chunks_[i].capacity - room_ : chunks_[i].capacity;
    std::fwrite(chunks_[i].bytes.get(), 1, used, out);
  }
}

}  // namespace objtable
