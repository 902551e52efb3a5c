// Test support: the tool's fixed texts, as the tests expect to see them.
#pragma once

#include <string>

namespace objtable::testing {

inline const std::string HeaderLine = "Type,PosX,PosY,Orientation,Player,Name";
// After every failure once the file has opened.
inline const std::string Rejection = "Could not open file\n";

}  // namespace objtable::testing
