// Benchmark peers: the container's sizes, read the plain way a user would.
#pragma once

#include <cstdint>
#include <cstdio>

struct ContainerSizes {
  std::uint32_t compressed;
  std::uint32_t inflated;
};

// Reads the 52-byte header and leaves the file at the payload.
inline bool readContainerSizes(std::FILE* file, ContainerSizes& sizes) {
  unsigned char header[52];
  if (std::fread(header, 1, sizeof header, file) != sizeof header) return false;
  const auto u32At = [&](int at) {
    return static_cast<std::uint32_t>(header[at]) | static_cast<std::uint32_t>(header[at + 1]) << 8 |
           static_cast<std::uint32_t>(header[at + 2]) << 16 | static_cast<std::uint32_t>(header[at + 3]) << 24;
  };
  sizes = {u32At(40), u32At(44)};
  return true;
}
