// The one opener of container files, for the tool and the library.
#include "container/container.h"

namespace objtable {

InputFile openInputFile(const std::filesystem::path::value_type* name) {
#if defined(_WIN32)
  return InputFile(_wfopen(name, L"rb"));
#else
  return InputFile(std::fopen(name, "rb"));
#endif
}

}  // namespace objtable
