// The built executable, as a user runs it: standard output byte for byte,
// standard error always empty, and the exit status as the shell sees it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/driver.h"
#include "container_builder.h"
#include "expected_output.h"
#include "reference/object_table.h"
#include "structural/object_scan.h"
#include "in_process.h"
#include "process_runner.h"
#include "window_sizes.h"

namespace objtable {
namespace {

using testing::containerOf;
using testing::documentOf;
using testing::runObjtable;
using testing::TempDir;

// The expected output of every rejected container below.
const std::string& Message = testing::Rejection;

// The executable with the tool's own window, then the same case in process
// through every window size, with the structural reader the tool runs and
// with the node reader that defines it: the same bytes and status each time.
void expectEverywhere(const std::vector<std::string>& args, const std::string& out, int status,
                      const std::vector<std::size_t>& windows = {std::begin(testing::WindowSizes),
                                                                 std::end(testing::WindowSizes)}) {
  // The built executable runs first, with its own window: exact stdout, empty stderr, the shell's
  // status and no signal.
  const auto result = runObjtable(args);
  EXPECT_EQ(result.out, out);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitStatus, status);
  EXPECT_EQ(result.signal, 0);
  // The same arguments then run in process with the structural reader and with the node reader,
  // and every window must give the same bytes.
  for (const DocumentStage stage : {scanObjectTable, exportObjectTable}) {
    SCOPED_TRACE(stage == scanObjectTable ? "structural reader" : "node reader");
    for (const std::size_t window : windows) {
      SCOPED_TRACE("window " + std::to_string(window));
      const testing::Outcome got = testing::runInProcess(args, stage, window);
      EXPECT_EQ(got.out, out);
      // runDriver returns -1 on failure where the shell sees 255. Masking with 0xFF turns -1 into
      // 255 and leaves 0 as 0, so both compare against the shell status.
      EXPECT_EQ(got.status & 0xFF, status);
    }
  }
}

// Fractions, a negative value and a non-ASCII name, so the table's bytes are compared beyond plain
// ASCII.
const std::vector<testing::ObjectValues> TwoObjects = {
    {"Tower", "10.5", "-3.25", "90", "1", "North gate"},
    {"Wall", "0", "0", "0", "2", "Zoë"},
};

TEST(Objtable, FailureTable) {
  const TempDir dir;
  const std::string good = dir.write("good.qzf", containerOf(documentOf(TwoObjects)));
  const std::string emptyList = dir.write("empty.qzf", containerOf(documentOf({})));
  // Only thirdMagic differs from a sound container, so this rejection comes from the header alone.
  testing::HeaderFields upperCaseF;
  upperCaseF.thirdMagic = "QZF";
  const std::string header = dir.write("header.qzf", containerOf(documentOf(TwoObjects), upperCaseF));
  // Only the first 80 bytes are kept, so the payload stream ends early and cannot inflate.
  const std::string corrupt = dir.write("corrupt.qzf", containerOf(documentOf(TwoObjects)).substr(0, 80));
  // A container that inflates cleanly, whose declaration names version 1.1; the rejection comes
  // from the document.
  const std::string malformed = dir.write("malformed.qzf", containerOf("<?xml version=\"1.1\" encoding=\"utf-8\"?>"));
  const std::string emptyFile = dir.write("empty-file", "");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string out;
    int status;
  };
  // An empty object list still passes and shows the header alone.
  const Case cases[] = {
      {"no argument", {}, "Need a filename\n", 255},
      {"missing file",
       {dir.path().string() + "/missing.qzf"},
       "Could not open file " + dir.path().string() + "/missing.qzf\n",
       255},
      {"empty argument", {""}, "Could not open file \n", 255},
      {"directory", {dir.path().string()}, Message, 255},
      {"empty file", {emptyFile}, Message, 255},
      {"/dev/null", {"/dev/null"}, Message, 255},
      {"header rejected", {header}, Message, 255},
      {"payload does not inflate", {corrupt}, Message, 255},
      {"malformed document", {malformed}, Message, 255},
      {"empty object list", {emptyList}, testing::HeaderLine, 0},
      {"table", {good}, testing::tableOf(TwoObjects), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectEverywhere(c.args, c.out, c.status);
  }
}

// A failed write to standard output is a failure, never a success, and
// still says nothing on standard error.
TEST(Objtable, AFailedWriteIsAFailure) {
  const TempDir dir;
  const std::string good = dir.write("good.qzf", containerOf(documentOf(TwoObjects)));
  // Run once with a file and once with no argument. Even the "Need a filename" message cannot be
  // written to /dev/full, and the status is still 255.
  for (const std::vector<std::string>& args : {std::vector<std::string>{good}, std::vector<std::string>{}}) {
    const auto result = runObjtable(args, "/dev/full");
    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.signal, 0);
  }
}

// Faults far beyond the window, found only once the whole stream has been
// inflated: nothing of an unsound stream is ever shown, and a document
// error in a sound one shows the rows before it.
TEST(Objtable, LateFailures) {
  std::vector<testing::ObjectValues> objects;
  // 16000 varied objects. The assertion below requires more than 4 MiB (4u << 20 = 4194304 bytes),
  // so the late faults lie far past every window tried.
  for (int i = 0; i < 16000; ++i) {
    objects.push_back({"Type" + std::to_string(i % 7), std::to_string(i) + ".5", std::to_string(-i),
                       std::to_string(i % 360), std::to_string(i % 4), "Name " + std::to_string(i)});
  }
  // The first 12000 of the 16000 objects, which is three quarters.
  const std::vector<testing::ObjectValues> firstQuarters(objects.begin(), objects.begin() + 12000);
  const std::string document = documentOf(objects);
  ASSERT_GT(document.size(), 4u << 20);
  std::string list;
  for (const auto& o : firstQuarters) list += testing::objectXml(o);
  // The 12000 objects, then an object whose </Q> does not close <T>, then the same list again. The
  // rows before the break must show, followed by the message.
  const std::string broken = testing::documentWith(list + "<O><T>x</Q></O>\n" + list);
  // A short list, closed, then megabytes the export never reads.
  std::string tail;
  while (tail.size() < (4u << 20)) tail += "<Padding>" + std::to_string(tail.size()) + "</Padding>\n";
  const std::string shortList = documentOf({objects[0], objects[1]}) + tail;

  // Flipping the low bit of the last byte leaves the header sound; the fault shows only once the
  // stream has been inflated to its end.
  const auto wrongChecksum = [](std::string container) {
    container.back() = static_cast<char>(container.back() ^ 0x01);
    return container;
  };
  const auto corruptAt = [](std::string container, double fraction) {
    // The corrupt byte lies in the payload at the given fraction of its length. For example, a
    // 1000-byte payload at 0.95 puts it at offset 52 + 950 = 1002.
    const std::size_t at = 52 + static_cast<std::size_t>(static_cast<double>(container.size() - 52) * fraction);
    container[at] = static_cast<char>(container[at] ^ 0xFF);
    return container;
  };
  const std::string whole = containerOf(document);
  testing::HeaderFields oneShort;
  // The header claims a document one byte shorter than the real one.
  oneShort.inflatedSize = static_cast<std::uint32_t>(document.size() - 1);

  const TempDir dir;
  struct Case {
    const char* name;
    std::string container;
    std::string out;
    int status;
  };
  // "cut at 90 %" multiplies before dividing, so integer arithmetic keeps the cut inside the
  // payload. A corrupt tail rejects the whole file, rows included, even though the list closed
  // long before it.
  const Case cases[] = {
      {"sound", whole, testing::tableOf(objects), 0},
      {"checksum wrong", wrongChecksum(whole), Message, 255},
      {"cut at 90 %", whole.substr(0, 52 + (whole.size() - 52) * 9 / 10), Message, 255},
      {"corrupt byte at 95 %", corruptAt(whole, 0.95), Message, 255},
      {"claim one byte short", containerOf(document, oneShort), Message, 255},
      {"document error at three quarters", containerOf(broken), testing::tableOf(firstQuarters) + Message, 255},
      {"document error at three quarters, stream failing", wrongChecksum(containerOf(broken)), Message, 255},
      {"list ends long before a corrupt tail", corruptAt(containerOf(shortList), 0.9), Message, 255},
      {"list ends long before a sound tail", containerOf(shortList), testing::tableOf({objects[0], objects[1]}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Three windows rather than every size, because each case is megabytes. Every case rewrites
    // the same late.qzf.
    expectEverywhere({dir.write("late.qzf", c.container)}, c.out, c.status, {5, 4097, DocumentText::DefaultWindowSize});
  }
}

// Arguments are joined with single spaces: "my" and "map.qzf" open "my map.qzf". An empty middle
// argument gives "my  map.qzf", the empty-list file, so only the header line shows.
TEST(Objtable, JoinsArgumentsIntoOnePath) {
  const TempDir dir;
  const std::string base = dir.path().string() + "/";
  dir.write("my map.qzf", containerOf(documentOf(TwoObjects)));
  dir.write("my  map.qzf", containerOf(documentOf({})));
  EXPECT_EQ(runObjtable({base + "my", "map.qzf"}).out, testing::tableOf(TwoObjects));
  EXPECT_EQ(runObjtable({base + "my", "", "map.qzf"}).out, testing::HeaderLine);
  const auto missing = runObjtable({base + "my", "other", "map.qzf"});
  EXPECT_EQ(missing.out, "Could not open file " + base + "my other map.qzf\n");
  EXPECT_EQ(missing.exitStatus, 255);
}

// The sample's CSV is compared byte for byte, through the built executable only.
TEST(Objtable, RunsOnTheSample) {
  const auto result = runObjtable({OBJTABLE_SOURCE_DIR "/examples/sample.qzf"});
  EXPECT_EQ(result.out, testing::readFile(OBJTABLE_SOURCE_DIR "/examples/sample.csv"));
  EXPECT_EQ(result.exitStatus, 0);
}

}  // namespace
}  // namespace objtable
