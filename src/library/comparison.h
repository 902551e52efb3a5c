// Library, internal: the comparison with the bound of its first search
// given, so that tests reach both searches (comparison.cpp).
#pragma once

#include <cstddef>
#include <vector>

#include "objtable/objtable.h"

namespace objtable::detail {

// Removals and additions the search over rows as stored may take before
// rows get ids: its furthest points then fill 8 MiB.
inline constexpr std::size_t DirectSearchLimit = 2048;

std::vector<Difference> compareWithin(const Table& before, const Table& after, std::size_t directSearchLimit);

}  // namespace objtable::detail
