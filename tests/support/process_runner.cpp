/*
 * Runs a program as a separate process through posix_spawn. Standard input comes from /dev/null,
 * and standard output and standard error go to unlinked scratch files that are read back once the
 * child exits. The file also provides scratch folders, scratch streams and in-memory streams for
 * the tests. On Windows only the folder, file-reading and stream helpers are built, and
 * scratchStream and streamOf use a randomly named temporary file there.
 */
#include "process_runner.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#if !defined(_WIN32)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Declared here so that posix_spawn can pass the test's own environment on to the child.
extern char** environ;
#endif

namespace objtable::testing {

#if !defined(_WIN32)
namespace {

// An unlinked scratch file: read back through its descriptor.
int scratchFile() {
  // mkstemp replaces the six X's in place, so the name must be a writable array.
  char name[] = "/tmp/objtable-out-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp");
  // Unlinked at once, so the file lives only as long as its descriptor and nothing is left in
  // /tmp.
  unlink(name);
  return fd;
}

std::string readBack(int fd) {
  std::string bytes;
  // The child wrote through a duplicate of this descriptor, which shares its offset, so reading
  // must start again from the beginning.
  lseek(fd, 0, SEEK_SET);
  char chunk[65536];
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<std::size_t>(n));
  // readBack owns the descriptor from here on and closes it.
  close(fd);
  return bytes;
}

}  // namespace

ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& stdoutPath) {
  const int outFd = scratchFile();
  const int errFd = scratchFile();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input is /dev/null, so the program reads end of input at once instead of waiting on
  // the terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (stdoutPath.empty()) {
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  } else {
    // No O_CREAT or O_TRUNC is given, so the file must already exist and is written over from its
    // start.
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, errFd, 2);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  // posix_spawn uses the program path exactly as given, with no search of PATH.
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // A non-zero rc is the error number. The file actions are already destroyed at this point, so
  // throwing leaks nothing of them.
  if (rc != 0) throw std::runtime_error("posix_spawn " + program);
  int status = 0;
  // Retries until waitpid succeeds, for example after it is interrupted by a signal.
  while (waitpid(pid, &status, 0) < 0) {
  }

  ProcessResult result;
  result.out = readBack(outFd);
  result.err = readBack(errFd);
  // Only one of these is set for a given exit; otherwise exitStatus stays -1 and signal stays 0.
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

ProcessResult runObjtable(const std::vector<std::string>& args, const std::string& stdoutPath) {
  return runProgram(OBJTABLE_EXECUTABLE, args, stdoutPath);
}

ProcessResult runObjtableOn(std::string_view containerBytes) {
  // The folder and the input file are removed when dir goes out of scope, after the program has
  // finished.
  const TempDir dir;
  return runObjtable({dir.write("input.qzf", containerBytes)});
}
#endif

TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  // create_directory returns false when the name already exists, so a clash simply draws another
  // name. After 100 clashes it throws.
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = std::filesystem::temp_directory_path() / ("objtable-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(path_)) return;
  }
  throw std::runtime_error("no scratch folder");
}

TempDir::~TempDir() {
  // Uses the error_code overload so that the destructor never throws.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name, std::string_view bytes) const {
  const std::filesystem::path file = path_ / name;
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The path comes back as a string, ready to pass as a program argument.
  return file.string();
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace objtable::testing

namespace objtable::testing {

std::FILE* scratchStream() {
#if defined(_WIN32)
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Each attempt uses a fresh random name. Mode x makes _wfopen fail if the file already exists,
    // so a clash moves on to the next attempt.
    const auto path = std::filesystem::temp_directory_path() / ("objtable-scratch-" + std::to_string(random()));
    // x: never an existing file; D: removed when closed.
    if (std::FILE* file = _wfopen(path.c_str(), L"w+bxD")) return file;
  }
  return nullptr;
#else
  // std::tmpfile gives an anonymous file opened w+b that is removed on close.
  return std::tmpfile();
#endif
}

std::FILE* streamOf(std::string_view bytes) {
#if defined(_WIN32)
  std::FILE* file = scratchStream();
  if (file) {
    // The bytes are copied and the stream rewound, so a reader starts at the first byte.
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
  }
  return file;
#else
  // fmemopen refuses a size of zero, so empty input reads from the null device, which gives end of
  // file at once.
  if (bytes.empty()) return std::fopen("/dev/null", "rb");
  // Nothing is copied, and read mode never writes, so the const_cast only satisfies fmemopen's
  // signature.
  return fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
#endif
}

std::string contentsOf(std::FILE* file) {
  // Flushing, then rewinding, means everything written so far is read back from the start,
  // whatever the stream's current position.
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char chunk[65536];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
  return text;
}

}  // namespace objtable::testing
