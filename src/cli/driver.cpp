// The driver: arguments to path, path to file, file to document, document to
// the stage, and every outcome to its message and status.
#include "cli/driver.h"

#include <exception>
#include <string>

namespace objtable {
namespace {

constexpr int Failure = -1;

// One argument is the path as given; several are joined with single spaces,
// as a shell user who forgot the quotes around a name with spaces meant.
std::string pathFrom(int argc, const char* const* argv) {
  std::string path = argv[1];
  for (int i = 2; i < argc; ++i) {
    path += ' ';
    path += argv[i];
  }
  return path;
}

// The message for every failure after the file opened; one text, so the
// caller cannot tell a bad header from a bad document.
int reject(std::FILE* out) {
  std::fputs("Could not open file\n", out);
  return Failure;
}

}  // namespace

int runOnFile(InputFile file, DocumentStage stage, std::FILE* out) {
  try {
    auto document = readContainerPayload(file.get());
    if (!document) return reject(out);
    file.reset();
    try {
      stage(std::move(*document), out);
    } catch (const int status) {
      reject(out);
      return status;  // the readers always throw FormatError, -1
    }
    return 0;
  } catch (const std::exception&) {
    // Memory exhaustion (or a size no container could hold) anywhere is a
    // rejection like any other, never an abort.
    return reject(out);
  }
}

int runDriver(int argc, const char* const* argv, DocumentStage stage, std::FILE* out) {
  if (argc < 2) {
    std::fputs("Need a filename\n", out);
    std::fflush(out);
    return Failure;
  }
  InputFile file;
  try {
    const std::string path = pathFrom(argc, argv);
    file.reset(std::fopen(path.c_str(), "rb"));
    if (!file) {
      std::fputs("Could not open file ", out);
      std::fputs(path.c_str(), out);
      std::fputs("\n", out);
      std::fflush(out);
      return Failure;
    }
  } catch (const std::exception&) {
    return reject(out);  // no memory for the path
  }
  return runOnFile(std::move(file), stage, out);
}

}  // namespace objtable
