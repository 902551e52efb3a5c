// Library: owns the table's arena, where the rows handed over by the
// document stage are kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/memory_block.h"
#include "objtable/objtable.h"
#include "stage/row_sink.h"

namespace objtable {

// The values of every row, one row after another in chunks of fixed size
// (a row never spans two): the six values' lengths (each one byte below
// 128, else two), then the row as the tool writes it, a line break and the
// values joined by commas. One 32-bit offset per row finds it: about the
// bytes of the tool's own text of the table, no heap string per value, and
// the tool writes a row with one copy.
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
  // Throws RowsOverflow when the 32-bit offsets can index no more.
  void addRow(const Row& row) override;

 private:
  static constexpr unsigned ChunkBits = 20;  // 1 MiB; untouched pages cost no memory
  static constexpr std::size_t ChunkSize = std::size_t{1} << ChunkBits;

  std::vector<MemoryBlock> chunks_;
  std::size_t used_ = ChunkSize;  // in the last chunk; none yet
  std::vector<std::uint32_t> rows_;
  bool listFound_ = false;
};

// In the header, so that a walk over every row inlines them.
namespace table_layout {

// Reads the six lengths at `at`, moving past them.
inline void readLengths(const char*& at, std::size_t (&lengths)[6]) noexcept {
  for (std::size_t& length : lengths) {
    length = static_cast<unsigned char>(*at++);
    if (length >= 0x80) length = (length & 0x7F) | std::size_t{static_cast<unsigned char>(*at++)} << 7;
  }
}

}  // namespace table_layout

inline Object Table::Storage::row(std::size_t index) const noexcept {
  const std::uint32_t offset = rows_[index];
  const char* at = chunks_[offset >> ChunkBits].get() + (offset & (ChunkSize - 1));
  std::size_t lengths[6];
  table_layout::readLengths(at, lengths);
  std::string_view values[6];
  for (std::size_t i = 0; i < 6; ++i) {
    values[i] = std::string_view(at + 1, lengths[i]);  // past the line break or the comma
    at += 1 + lengths[i];
  }
  return Object{values[0], values[1], values[2], values[3], values[4], values[5]};
}

inline std::string_view Table::Storage::csvRow(std::size_t index) const noexcept {
  const std::uint32_t offset = rows_[index];
  const char* at = chunks_[offset >> ChunkBits].get() + (offset & (ChunkSize - 1));
  std::size_t lengths[6];
  table_layout::readLengths(at, lengths);
  std::size_t bytes = 6;
  for (const std::size_t length : lengths) bytes += length;
  return {at, bytes};
}

inline std::string_view Table::Storage::encodedRow(std::size_t index) const noexcept {
  const std::uint32_t offset = rows_[index];
  const char* start = chunks_[offset >> ChunkBits].get() + (offset & (ChunkSize - 1));
  const std::string_view row = csvRow(index);
  return {start, static_cast<std::size_t>(row.data() - start) + row.size()};
}

}  // namespace objtable
