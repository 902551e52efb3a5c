// objtable: lists the objects of one container file as a comma-separated table.
#include "cli/driver.h"
#include "structural/object_scan.h"

#if defined(_WIN32)
#include <vector>

#include "cli/platform.h"

// The arguments as the user typed them, whatever the ANSI code page.
int wmain(int argc, wchar_t** argv) {
  const std::vector<std::string> arguments = objtable::platform::utf8Arguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  pointers.push_back(nullptr);
  return objtable::runDriver(argc, pointers.data(), objtable::scanObjectTable, stdout);
}
#else
int main(int argc, char** argv) { return objtable::runDriver(argc, argv, objtable::scanObjectTable, stdout); }
#endif
