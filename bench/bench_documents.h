// Benchmark support: realistic documents of any number of objects, about 300
// bytes of indented XML each, the same every time for the same count.
#pragma once

#include <cstdint>
#include <string>

namespace objtable::bench {

std::string realisticDocument(std::uint32_t objectCount);

// The same objects, but no two in a row alike in shape: the 4th child's
// name and the number of attributes change from object to object (61
// shapes in turn), the case where nothing is read by a shape learned before.
std::string variedDocument(std::uint32_t objectCount);

}  // namespace objtable::bench
