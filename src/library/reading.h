// Library, internal: the reads behind the public API with the document's
// window size open, so that tests can put a window's edge anywhere.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

#include "objtable/objtable.h"

namespace objtable::detail {

Result readFile(const std::filesystem::path& path, std::size_t windowSize);
Result readBytes(std::span<const unsigned char> container, std::size_t windowSize);

}  // namespace objtable::detail
