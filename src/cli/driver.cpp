// The driver: arguments to path, path to file, file to document, document to
// the stage, and every outcome to its message and status.
#include "cli/driver.h"

#include "cli/platform.h"
#include "container/container.h"
#include "export/object_table.h"
#include "stage/format_error.h"
#include "stage/held_output.h"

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

// Everything written must have reached the stream: output that could not be
// written (a full disk) is a failure, never a success.
int finish(std::FILE* out, int status) {
  if (std::fflush(out) != 0 || std::ferror(out)) return Failure;
  return status;
}

// The message for every failure after the file opened; one text, so the
// caller cannot tell a bad header from a bad document.
constexpr const char* Rejection = "Could not open file\n";

int reject(std::FILE* out) {
  std::fputs(Rejection, out);
  return finish(out, Failure);
}

}  // namespace

int runOnFile(InputFile file, DocumentStage stage, std::FILE* out, std::size_t windowSize) {
  try {
    auto document = readContainerPayload(file.get(), windowSize);
    if (!document) return reject(out);
    HeldOutput table;
    CsvTable rows(table);
    // Memory running out in the stage ends like a malformed document: the
    // rows so far, then the message.
    const StageEnd end = runWholeDocument(stage, *document, rows);
    file.reset();
    table.writeTo(out);
    if (!end.ok()) std::fputs(Rejection, out);
    return finish(out, end.ok() ? 0 : Failure);
  } catch (const StreamRejected&) {
    return reject(out);
  } catch (const std::exception&) {
    // Memory exhaustion (or a size no container could hold) anywhere else
    // is a rejection like any other, never an abort.
    return reject(out);
  }
}

int runDriver(int argc, const char* const* argv, DocumentStage stage, std::FILE* out, std::size_t windowSize) {
  if (argc < 2) {
    std::fputs("Need a filename\n", out);
    return finish(out, Failure);
  }
  InputFile file;
  try {
    const std::string path = pathFrom(argc, argv);
    file.reset(platform::openForReading(path));
    if (!file) {
      std::fputs("Could not open file ", out);
      std::fputs(path.c_str(), out);
      std::fputs("\n", out);
      return finish(out, Failure);
    }
  } catch (const std::exception&) {
    return reject(out);  // no memory for the path
  }
  return runOnFile(std::move(file), stage, out, windowSize);
}

}  // namespace objtable
