// Document stage: owns the hand-off of rows from the readers to whoever
// keeps them (the library's table, the tests' CSV text).
#pragma once

#include <stdexcept>
#include <string_view>

namespace objtable {

// One object's six values, each up to its first NUL byte, exactly as the
// document holds them. Valid only during the call that hands them over.
struct Row {
  std::string_view type, posX, posY, orientation, player, name;
};

// Raised by a sink that can hold no more rows.
struct RowsOverflow final : std::length_error {
  using std::length_error::length_error;
};

class RowSink {
 public:
  virtual ~RowSink() = default;
  // The object list was found; rows follow.
  virtual void beginTable() = 0;
  virtual void addRow(const Row& row) = 0;
};

}  // namespace objtable
