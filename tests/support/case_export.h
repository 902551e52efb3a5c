// Test support: hands the case tables' inputs to other readers. When
// OBJTABLE_CASE_DIR names a directory, every container given here is
// written into it as its own file (the WebAssembly equality run reads them).
#pragma once

#include <string_view>

namespace objtable::testing {

// `name`: the case's own, for stages that expect something of each case.
void exportCase(std::string_view table, std::string_view container, std::string_view name = {});

}  // namespace objtable::testing
