// Writes the benchmark containers into a folder:
//   make_bench_containers DIR COUNT...          -> DIR/objects-COUNT.qzf
//   make_bench_containers DIR varied-COUNT...   -> DIR/varied-COUNT.qzf (no
//                                                  two objects in a row alike)
#include <cstdio>
#include <fstream>
#include <string>

#include "bench_documents.h"
#include "container_builder.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: make_bench_containers DIR COUNT...\n", stderr);
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    const std::string name = argv[i];
    const bool varied = name.starts_with("varied-");
    const auto count = static_cast<std::uint32_t>(std::stoul(varied ? name.substr(7) : name));
    const std::string document =
        varied ? objtable::bench::variedDocument(count) : objtable::bench::realisticDocument(count);
    const std::string container = objtable::testing::containerOf(document);
    const std::string path = std::string(argv[1]) + (varied ? "/" : "/objects-") + name + ".qzf";
    std::ofstream(path, std::ios::binary).write(container.data(), static_cast<std::streamsize>(container.size()));
  }
  return 0;
}
