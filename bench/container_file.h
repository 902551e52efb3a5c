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

// Opens the container named on the command line, reads its 52-byte header
// into `sizes` and leaves the file at the payload; nullptr when it cannot.
inline std::FILE* openContainer(const char* path, ContainerSizes& sizes) {
  namespace H = objtable::ContainerHeader;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return nullptr;
  unsigned char header[H::Size];
  if (std::fread(header, 1, sizeof header, file) != sizeof header) {
    std::fclose(file);
    return nullptr;
  }
  const std::span<const unsigned char, H::Size> bytes(header);
  sizes = {objtable::loadLittleEndian32(bytes.subspan<H::CompressedSizeAt, 4>()),
           objtable::loadLittleEndian32(bytes.subspan<H::InflatedSizeAt, 4>())};
  return file;
}
