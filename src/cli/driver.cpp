// The driver: arguments to path, path to file, file to the library's Result,
// and every Result to its text and status.
#include "cli/driver.h"

#include <exception>
#include <string>

#include "cli/csv_table.h"
#include "cli/platform.h"
#include "library/reading.h"
#include "library/table_storage.h"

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

// A malformed document, and memory running out (or any fault) in the
// document stage, end alike: the rows before it (`rows`, headed when the
// list was found), then the message. A rejected header or stream shows
// nothing.
int report(const Result& result, const TableText& rows, std::FILE* out) {
  switch (result.outcome()) {
    case Outcome::Table:
      writeCsv(rows, out);
      return finish(out, 0);
    case Outcome::DocumentError:
      writeCsv(rows, out);
      return reject(out);
    case Outcome::ContainerRejected:
      if (result.rejection() != objtable::Rejection::HeaderCheckFailed &&
          result.rejection() != objtable::Rejection::StreamFailed) {
        writeCsv(rows, out);
      }
      return reject(out);
    case Outcome::OpenFailed:  // opened, then could not be read (a directory)
    case Outcome::NotRead:
      break;
  }
  return reject(out);
}

}  // namespace

int runOnFile(InputFile file, DocumentStage stage, std::FILE* out, std::size_t windowSize) {
  TableText rows;  // the text alone: the tool finds no row by its index
  const Result result = detail::readOpenFile(std::move(file), windowSize, stage, rows);
  return report(result, rows, out);
}

int runDriver(int argc, const char* const* argv, DocumentStage stage, std::FILE* out, std::size_t windowSize) {
  if (argc < 2) {
    std::fputs("Need a filename\n", out);
    return finish(out, Failure);
  }
  InputFile file;
  try {
    const std::string path = pathFrom(argc, argv);
    file = platform::openUtf8(path);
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
