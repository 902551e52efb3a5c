// Library: owns the columns' names, as the table's header line gives them
// (columnName hands them out; the tool's header line is built from them).
#pragma once

#include <array>
#include <string_view>

#include "objtable/objtable.h"

namespace objtable::detail {

inline constexpr std::array<std::string_view, FieldCount> ColumnNames = {"Type",        "PosX",   "PosY",
                                                                         "Orientation", "Player", "Name"};

}  // namespace objtable::detail
