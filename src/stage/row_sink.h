// Document stage: owns the hand-off of rows from the readers to whoever
// keeps them (the tool's CSV text, the library's table).
#pragma once

#include <string_view>

namespace objtable {

// One object's six values, each up to its first NUL byte, exactly as the
// document holds them. Valid only during the call that hands them over.
struct Row {
  std::string_view type, posX, posY, orientation, player, name;
};

class RowSink {
 public:
  virtual ~RowSink() = default;
  // The object list was found; rows follow.
  virtual void beginTable() = 0;
  virtual void addRow(const Row& row) = 0;
};

}  // namespace objtable
