// The floor: the work no implementation can avoid. Reads the file, inflates
// the payload with one uncompress call into a buffer of the header's
// inflated size, writes nothing.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

static std::uint32_t u32At(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::FILE* file = std::fopen(argv[1], "rb");
  if (!file) return 1;
  unsigned char header[52];
  if (std::fread(header, 1, sizeof header, file) != sizeof header) return 1;
  const std::uint32_t compressed = u32At(header + 40);
  const std::uint32_t inflated = u32At(header + 44);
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
