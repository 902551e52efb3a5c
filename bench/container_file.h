// Benchmark peers: the container's sizes, read the plain way a user would,
// with the tool's own header offsets and little-endian helper.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "container/container.h"

struct ContainerSizes {
  std::uint32_t compressed;
  std::uint32_t inflated;
};

// Reads the 52-byte header and leaves the file at the payload.
inline bool readContainerSizes(std::FILE* file, ContainerSizes& sizes) {
  namespace H = objtable::ContainerHeader;
  unsigned char header[H::Size];
  if (std::fread(header, 1, sizeof header, file) != sizeof header) return false;
  const std::span<const unsigned char, H::Size> bytes(header);
  sizes = {objtable::loadLittleEndian32(bytes.subspan<H::CompressedSizeAt, 4>()),
           objtable::loadLittleEndian32(bytes.subspan<H::InflatedSizeAt, 4>())};
  return true;
}
