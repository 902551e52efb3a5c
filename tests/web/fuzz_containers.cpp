// Turns fuzz inputs into container files for the WebAssembly equality run:
//   fuzz_containers OUT_DIR container|document|inflation FILE...
// A container input loses its window choice byte; a document input is
// wrapped in a valid container; an inflation input's payload is put behind a
// header claiming its exact inflated size where zlib inflates it, and a
// generous one where it does not, after the header and trailer edit the
// inflation target makes. Each file's name says where it came from (the
// folder above its own too), so a seed and a regression never share one.
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "container_builder.h"
#include "harness.h"

namespace {

std::string contentsOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The payload's inflated size by zlib itself, or 1 MiB where it fails.
std::uint32_t claimFor(std::string_view payload) {
  std::string out(1 << 20, '\0');
  uLongf size = out.size();
  const int status = uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                                reinterpret_cast<const Bytef*>(payload.data()), payload.size());
  return status == Z_OK ? static_cast<std::uint32_t>(size) : 1u << 20;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::filesystem::path out = argv[1];
  const std::string_view kind = argv[2];
  for (int i = 3; i < argc; ++i) {
    const std::filesystem::path input = argv[i];
    const std::string bytes = contentsOf(input);
    std::string container;
    if (kind == "container") {
      container = bytes.empty() ? bytes : bytes.substr(1);
    } else if (kind == "document") {
      container = objtable::testing::containerOf(bytes.empty() ? bytes : std::string_view(bytes).substr(1));
    } else if (kind == "inflation") {
      std::string payload;
      if (bytes.size() >= 4) {
        const auto* raw = reinterpret_cast<const std::uint8_t*>(bytes.data());
        const auto edited = objtable::fuzz::withWrapperEdited(std::span(raw + 4, bytes.size() - 4), raw[3] >> 2u);
        payload.assign(edited.begin(), edited.end());
      }
      container = objtable::testing::containerWithPayload(payload, claimFor(payload));
    } else {
      return 2;
    }
    const auto name = std::string(kind) + "-" + input.parent_path().parent_path().filename().string() + "-" +
                      input.parent_path().filename().string() + "-" + input.filename().string() + ".qzf";
    std::ofstream(out / name, std::ios::binary).write(container.data(), static_cast<std::streamsize>(container.size()));
  }
  return 0;
}
