// Library: owns the table's arena, where the rows handed over by the
// document stage are kept: with an index for the library's Table, or as
// their text alone for a reader that only writes them out in order.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/memory_block.h"
#include "objtable/objtable.h"
#include "stage/row_sink.h"

namespace objtable {

// Bytes in chunks of fixed size, filled one after another; a piece never
// spans two chunks, so that 32 bits (the chunk, then the place in it) find
// any of up to 4 GiB.
class RowArena {
 public:
  static constexpr unsigned ChunkBits = 20;  // 1 MiB; untouched pages cost no memory
  static constexpr std::size_t ChunkSize = std::size_t{1} << ChunkBits;
  // The most one piece may take.
  static constexpr std::size_t LargestPiece = ChunkSize;

  // Room for `bytes` (at most LargestPiece), to be filled by the caller: at
  // the end of the last chunk, or at the start of a new one. Throws
  // RowsOverflow when 32 bits can address no more, std::bad_alloc.
  char* allot(std::size_t bytes);
  // Where the last piece allotted starts.
  std::uint32_t lastPlace() const noexcept {
    return static_cast<std::uint32_t>(((chunks_.size() - 1) << ChunkBits) | (used_ - lastSize_));
  }
  const char* at(std::uint32_t place) const noexcept {
    return chunks_[place >> ChunkBits].block.get() + (place & (ChunkSize - 1));
  }
  // Calls `visit` with each chunk's filled bytes, in order.
  template <typename Visit>
  void forEachFilled(Visit visit) const {
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
      visit(std::string_view(chunks_[i].block.get(), i + 1 < chunks_.size() ? chunks_[i].filled : used_));
    }
  }

 private:
  struct Chunk {
    MemoryBlock block;
    std::uint32_t filled = 0;  // the bytes used, set when the next chunk starts
  };
  std::vector<Chunk> chunks_;
  std::size_t used_ = ChunkSize;  // in the last chunk; none yet
  std::size_t lastSize_ = 0;
};

// A row's text as the tool writes it: a line break, then the six values
// joined by commas.
namespace row_text {

std::size_t sizeOf(const Row& row) noexcept;
// Writes the text at `at` (sizeOf(row) bytes) and returns its end.
char* write(char* at, const Row& row) noexcept;
// Writes the six values at `at`, each followed by a NUL (sizeOf(row) bytes
// too), and returns its end.
char* writeNulEnded(char* at, const Row& row) noexcept;

}  // namespace row_text

// The values of every row, one row after another in the arena: the six
// values' lengths (each one byte below 128, else two), then the row's text.
// One 32-bit place per row finds it: about the bytes of the tool's own text
// of the table, no heap string per value.
class Table::Storage final : public RowSink {
 public:
  std::size_t size() const noexcept { return rows_.size(); }
  Object row(std::size_t index) const noexcept;
  // Row `index` as the tool writes it: "\n" and the values joined by commas.
  std::string_view csvRow(std::size_t index) const noexcept;
  // Row `index` as stored, its lengths first: two rows are equal exactly
  // when these bytes are.
  std::string_view encodedRow(std::size_t index) const noexcept;
  bool listFound() const noexcept { return listFound_; }

  void beginTable() override { listFound_ = true; }
  // Throws RowsOverflow when the 32-bit places can index no more.
  void addRow(const Row& row) override;

 private:
  RowArena arena_;
  std::vector<std::uint32_t> rows_;
  bool listFound_ = false;
};

// The rows' text alone, in order, as the tool writes it: what printing the
// table needs and nothing more (no lengths, no index), so that the tool
// holds little beyond its own output.
class TableText final : public RowSink {
 public:
  std::size_t size() const noexcept { return rows_; }
  bool listFound() const noexcept { return listFound_; }
  // Calls `visit` with the rows' text in pieces, in order.
  template <typename Visit>
  void forEachPiece(Visit visit) const {
    arena_.forEachFilled(visit);
  }

  void beginTable() override { listFound_ = true; }
  void addRow(const Row& row) override;

 private:
  RowArena arena_;
  std::size_t rows_ = 0;
  bool listFound_ = false;
};

// In the header, so that a walk over every row inlines them.
namespace table_layout {

// Reads the six lengths at `at`, moving past them.
inline void readLengths(const char*& at, std::size_t (&lengths)[FieldCount]) noexcept {
  for (std::size_t& length : lengths) {
    length = static_cast<unsigned char>(*at++);
    if (length >= 0x80) length = (length & 0x7F) | std::size_t{static_cast<unsigned char>(*at++)} << 7;
  }
}

}  // namespace table_layout

inline Object Table::Storage::row(std::size_t index) const noexcept {
  const char* at = arena_.at(rows_[index]);
  std::size_t lengths[FieldCount];
  table_layout::readLengths(at, lengths);
  std::string_view values[FieldCount];
  for (std::size_t i = 0; i < FieldCount; ++i) {
    values[i] = std::string_view(at + 1, lengths[i]);  // past the line break or the comma
    at += 1 + lengths[i];
  }
  return Object{values[0], values[1], values[2], values[3], values[4], values[5]};
}

inline std::string_view Table::Storage::csvRow(std::size_t index) const noexcept {
  const char* at = arena_.at(rows_[index]);
  std::size_t lengths[FieldCount];
  table_layout::readLengths(at, lengths);
  std::size_t bytes = FieldCount;  // a line break or a comma before each
  for (const std::size_t length : lengths) bytes += length;
  return {at, bytes};
}

inline std::string_view Table::Storage::encodedRow(std::size_t index) const noexcept {
  const char* start = arena_.at(rows_[index]);
  const std::string_view row = csvRow(index);
  return {start, static_cast<std::size_t>(row.data() - start) + row.size()};
}

}  // namespace objtable
