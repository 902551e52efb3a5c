// Document stage: owns the hand-off of rows from the readers to whoever
// keeps them (the library's table, the tests' CSV text).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "document/fault.h"
#include "objtable/objtable.h"

namespace objtable {

// One `T` for each column, indexed by the column.
template <typename T>
struct PerField {
  std::array<T, FieldCount> items{};
  constexpr T& operator[](Field field) noexcept { return items[static_cast<std::size_t>(field)]; }
  constexpr const T& operator[](Field field) const noexcept { return items[static_cast<std::size_t>(field)]; }
};

// One object's six values, each up to its first NUL byte, exactly as the
// document holds them. Valid only during the call that hands them over.
struct Row {
  std::string_view type, posX, posY, orientation, player, name;
};

inline Row rowOf(const PerField<std::string_view>& values) noexcept {
  return Row{values[Field::Type],        values[Field::PosX],   values[Field::PosY],
             values[Field::Orientation], values[Field::Player], values[Field::Name]};
}

// Raised by a sink that can hold no more rows; also a std::length_error for
// the callers of Table::fromObjects.
struct RowsOverflow final : std::length_error, Fault {
  explicit RowsOverflow(const char* what) : std::length_error(what), Fault(FaultKind::TableFull) {}
};

class RowSink {
 public:
  virtual ~RowSink() = default;
  // The object list was found; rows follow.
  virtual void beginTable() = 0;
  virtual void addRow(const Row& row) = 0;
  // Where the next row's object lies in the document, from its '<' to just
  // past its end tag: told by the structural reader before the row, for a
  // sink that splices the document (the writer). Others ignore it.
  virtual void objectAt(std::uint64_t begin, std::uint64_t end) {
    (void)begin;
    (void)end;
  }
};

}  // namespace objtable
