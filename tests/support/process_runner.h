// Test support: runs a program as the user would, capturing its standard
// output and standard error byte for byte, and files in a scratch folder.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace objtable::testing {

struct ProcessResult {
  std::string out;
  std::string err;
  int exitStatus = -1;  // as the shell sees it, 0..255; -1 when killed
  int signal = 0;       // the signal that ended it, or 0
};

// The runner exists on POSIX systems; on Windows the end-to-end tests run
// the .exe under wine from the Linux side instead.
// Runs `program` with `args` (not including argv[0]), standard input from
// /dev/null. With `stdoutPath`, standard output goes to that file (opened
// for writing) instead of being captured.
ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& stdoutPath = "");

// The built objtable executable.
ProcessResult runObjtable(const std::vector<std::string>& args, const std::string& stdoutPath = "");

// Runs objtable on a file holding `containerBytes`.
ProcessResult runObjtableOn(std::string_view containerBytes);

// A scratch folder removed with everything in it when it goes out of scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes `bytes` to a file of that name inside the folder; returns its path.
  std::string write(const std::string& name, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);

// An empty scratch file open for reading and writing in binary mode, removed
// when closed: std::tmpfile where it is dependable; on Windows (under wine
// its scratch names can clash between test programs run side by side) a
// file of a random name in the temporary folder.
std::FILE* scratchStream();

// `bytes` as a stream open for reading, without a named file: in memory
// where the C library can (the bytes must outlive the stream; the null
// device stands for no bytes, which fmemopen refuses), a scratch file
// holding a copy on Windows.
std::FILE* streamOf(std::string_view bytes);

// Everything written to `file` so far, read back from its start.
std::string contentsOf(std::FILE* file);

}  // namespace objtable::testing
