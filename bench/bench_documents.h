// Benchmark support: realistic documents of any number of objects, about 300
// bytes of indented XML each, the same every time for the same count.
#pragma once

#include <cstdint>
#include <string>

namespace objtable::bench {

std::string realisticDocument(std::uint32_t objectCount);

}  // namespace objtable::bench
