// objtable.exe from the Windows build, run under wine from the Linux side as
// a user would run it: standard output in text mode (every line feed, one
// inside a value too, written as CR LF), the exit statuses, nothing on
// standard error, and paths with any characters a user can type.
// Runs when OBJTABLE_WINDOWS_EXE names the .exe; skipped otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "container_builder.h"
#include "expected_output.h"
#include "process_runner.h"

namespace objtable {
namespace {

using testing::containerOf;
using testing::documentOf;
using testing::TempDir;

std::string crlf(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

class WindowsExe : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* exe = std::getenv("OBJTABLE_WINDOWS_EXE");
    if (!exe || !*exe) GTEST_SKIP() << "OBJTABLE_WINDOWS_EXE is not set";
    exe_ = exe;
  }
  // wine reads the arguments in the locale's character set, as a terminal
  // user's shell hands them over; its own chatter is switched off.
  testing::ProcessResult run(const std::vector<std::string>& args) {
    std::vector<std::string> all = {exe_};
    all.insert(all.end(), args.begin(), args.end());
    return testing::runProgram("/usr/bin/wine", all);
  }
  void expect(const std::vector<std::string>& args, const std::string& out, int status) {
    const auto result = run(args);
    EXPECT_EQ(result.out, out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, status);
    EXPECT_EQ(result.signal, 0);
  }
  std::string exe_;
};

const std::vector<testing::ObjectValues> Objects = {
    {"Tower", "10.5", "-3.25", "90", "1", "North gate"},
    {"Wall", "0", "0", "0", "2", "two\nlines"},  // a line feed inside a value
};

TEST_F(WindowsExe, FailureTableWithWindowsLineEnds) {
  const TempDir dir;
  const std::string good = dir.write("good.qzf", containerOf(documentOf(Objects)));
  const std::string empty = dir.write("empty.qzf", containerOf(documentOf({})));
  const std::string corrupt = dir.write("corrupt.qzf", containerOf(documentOf(Objects)).substr(0, 80));
  std::string broken = testing::documentWith(testing::objectXml(Objects[0]) + "<O><T>x</Q></O>");
  const std::string malformed = dir.write("malformed.qzf", containerOf(broken));
  expect({}, "Need a filename\r\n", 255);
  expect({dir.path().string() + "/missing.qzf"}, "Could not open file " + dir.path().string() + "/missing.qzf\r\n",
         255);
  expect({corrupt}, "Could not open file\r\n", 255);
  expect({malformed}, crlf(testing::tableOf({Objects[0]}) + testing::Rejection), 255);
  expect({empty}, testing::HeaderLine, 0);
  expect({good}, crlf(testing::tableOf(Objects)), 0);
}

TEST_F(WindowsExe, OpensAnyNameAUserCanType) {
  const TempDir dir;
  const std::string base = dir.path().string() + "/";
  const std::string table = crlf(testing::tableOf(Objects));
  for (const std::string name : {"é北.qzf", "Château ølhus.qzf", "地図 🙂.qzf", "emoji🗺️.qzf"}) {
    SCOPED_TRACE(name);
    dir.write(name, containerOf(documentOf(Objects)));
    expect({base + name}, table, 0);
  }
  // Several arguments are joined with single spaces, as on any platform.
  expect({base + "地図", "🙂.qzf"}, table, 0);
  expect({base + "Château", "ølhus.qzf"}, table, 0);
  // A name that is not there is shown as it was typed.
  expect({base + "ünknown 北.qzf"}, "Could not open file " + base + "ünknown 北.qzf\r\n", 255);
}

TEST_F(WindowsExe, RunsOnTheSample) {
  expect({OBJTABLE_SOURCE_DIR "/examples/sample.qzf"},
         crlf(testing::readFile(OBJTABLE_SOURCE_DIR "/examples/sample.csv")), 0);
}

}  // namespace
}  // namespace objtable
