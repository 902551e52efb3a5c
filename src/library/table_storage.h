// Library: owns the table's arena, where the rows handed over by the
// document stage are kept.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "objtable/objtable.h"
#include "stage/row_sink.h"

namespace objtable {

// The values of every row, one row after another in chunks of fixed size
// (a row never spans two), each value as its length (one byte below 128,
// else two) and its bytes. One 32-bit offset per row finds it: about the
// bytes the tool's own text of the table holds, and no heap string per
// value.
class Table::Storage final : public RowSink {
 public:
  std::size_t size() const noexcept { return rows_.size(); }
  Object row(std::size_t index) const noexcept;
  bool listFound() const noexcept { return listFound_; }

  void beginTable() override { listFound_ = true; }
  // Throws RowsOverflow when the 32-bit offsets can index no more.
  void addRow(const Row& row) override;

 private:
  static constexpr unsigned ChunkBits = 20;  // 1 MiB; untouched pages cost no memory
  static constexpr std::size_t ChunkSize = std::size_t{1} << ChunkBits;

  std::vector<std::unique_ptr<char[]>> chunks_;
  std::size_t used_ = ChunkSize;  // in the last chunk; none yet
  std::vector<std::uint32_t> rows_;
  bool listFound_ = false;
};

}  // namespace objtable
