// The streaming limit: the least any reader built on zlib must do. Inflates
// the payload with inflate() through one 256 KiB window that stays in cache,
// reading the compressed bytes in chunks, and looks at every byte once
// (counting '<' in a loop the compiler vectorises); no document buffer,
// nothing kept, nothing written.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "container_file.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  ContainerSizes sizes{};
  std::FILE* file = openContainer(argv[1], sizes);
  if (!file) return 1;
  std::vector<unsigned char> input(64 * 1024);
  std::vector<unsigned char> window(256 * 1024);
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return 1;
  std::uint64_t inputLeft = sizes.compressed;
  std::uint64_t opens = 0;
  int rc = Z_OK;
  while (rc == Z_OK) {
    if (stream.avail_in == 0 && inputLeft != 0) {
      const std::size_t got = std::fread(input.data(), 1, inputLeft < input.size() ? inputLeft : input.size(), file);
      inputLeft = got == 0 ? 0 : inputLeft - got;
      stream.next_in = input.data();
      stream.avail_in = static_cast<uInt>(got);
    }
    stream.next_out = window.data();
    stream.avail_out = static_cast<uInt>(window.size());
    rc = inflate(&stream, Z_NO_FLUSH);
    const unsigned char* end = window.data() + (window.size() - stream.avail_out);
    for (const unsigned char* p = window.data(); p != end; ++p) opens += *p == '<';
  }
  inflateEnd(&stream);
  std::fclose(file);
  if (rc != Z_STREAM_END) return 1;
  return opens == 0 ? 1 : 0;  // keeps the count alive
}
