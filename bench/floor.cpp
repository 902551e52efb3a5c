// The floor: the work no implementation can avoid. Reads the file, inflates
// the payload with one uncompress call into a buffer of the header's
// inflated size, writes nothing.
#include <zlib.h>

#include "container_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  ContainerSizes sizes{};
  std::FILE* file = openContainer(argv[1], sizes);
  if (!file) return 1;
  const std::uint32_t compressed = sizes.compressed;
  const std::uint32_t inflated = sizes.inflated;
  auto* input = static_cast<unsigned char*>(std::malloc(compressed));
  auto* output = static_cast<unsigned char*>(std::malloc(inflated));
  if (!input || !output) return 1;
  const std::size_t got = std::fread(input, 1, compressed, file);
  std::fclose(file);
  uLongf produced = inflated;
  const int rc = uncompress(output, &produced, input, got);
  std::free(input);
  std::free(output);
  return rc == Z_OK ? 0 : 1;
}
