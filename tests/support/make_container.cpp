// Wraps a document file in a container: make_container DOCUMENT.xml OUT
// Used to make the sample in examples/ reproducibly.
#include <cstdio>
#include <fstream>

#include "container_builder.h"
#include "process_runner.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: make_container DOCUMENT OUT\n", stderr);
    return 2;
  }
  const std::string container = objtable::testing::containerOf(objtable::testing::readFile(argv[1]));
  std::ofstream(argv[2], std::ios::binary).write(container.data(), static_cast<std::streamsize>(container.size()));
  return 0;
}
