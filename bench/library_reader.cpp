// The library in process, for timing against the tool: reads every file
// named into its table, one after another in one process, and prints how
// many objects and failures there were. Its values are checked against the
// tool's output by the library's tests; here only the cost counts.
#include <objtable/objtable.h>

#include <cstdio>

int main(int argc, char** argv) {
  std::size_t objects = 0;
  std::size_t failures = 0;
  for (int i = 1; i < argc; ++i) {
    const objtable::Result result = objtable::readFile(argv[i]);
    objects += result.table().size();
    if (!result) ++failures;
  }
  std::printf("%zu objects, %zu failures\n", objects, failures);
  return failures == 0 ? 0 : 1;
}
