// The driver in process, with document stages of the tests' own.
#include "cli/driver.h"
#include "stage/format_error.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "container_builder.h"
#include "expected_output.h"
#include "in_process.h"
#include "process_runner.h"
#include "window_sizes.h"

namespace objtable {
namespace {

using testing::containerOf;
using testing::TempDir;

using testing::Outcome;

Outcome run(std::vector<std::string> args, DocumentStage stage, std::size_t window = DocumentText::DefaultWindowSize) {
  return testing::runInProcess(std::move(args), stage, window);
}

// A row whose Type is `text`, and the same as the tool writes it.
Row typeOnly(std::string_view text) {
  Row row;
  row.type = text;
  return row;
}
std::string rowOf(const std::string& text) { return "\n" + text + ",,,,,"; }

// Hands over the whole document as one row's Type.
void echoDocument(DocumentText& document, RowSink& rows) {
  std::string text;
  while (document.slide(document.windowEnd())) text.append(document.windowBegin(), document.windowEnd());
  rows.addRow(typeOnly(text));
}
// Reads nothing of the document: the driver still inflates and checks it.
void writeOnly(DocumentText&, RowSink& rows) { rows.addRow(typeOnly("table")); }
void failAfterRows(DocumentText&, RowSink& rows) {
  rows.beginTable();
  rows.addRow(typeOnly("row"));
  throw FormatError{DocumentFault::EndTagMismatch, 0};
}
void runOutOfMemory(DocumentText&, RowSink& rows) {
  rows.addRow(typeOnly("rows"));
  throw std::bad_alloc();
}
void headedThenOutOfMemory(DocumentText&, RowSink& rows) {
  rows.beginTable();
  rows.addRow(typeOnly("rows"));
  throw std::bad_alloc();
}
void failOfItsOwn(DocumentText&, RowSink& rows) {
  rows.beginTable();
  rows.addRow(typeOnly("rows"));
  throw std::logic_error("the reader's own fault");
}
void overflow(DocumentText&, RowSink& rows) {
  rows.beginTable();
  rows.addRow(typeOnly("rows"));
  throw RowsOverflow("full");
}
// A value longer than any the readers take: the tool's table refuses it as
// the library's does.
void overlongValue(DocumentText&, RowSink& rows) {
  rows.beginTable();
  rows.addRow(typeOnly("rows"));
  const std::string longest(0x4000, 'v');
  rows.addRow(typeOnly(longest));
}
void mustNotRun(DocumentText&, RowSink&) { ADD_FAILURE() << "stage called"; }

TEST(Driver, HandsTheDocumentToTheStage) {
  const TempDir dir;
  const std::string path = dir.write("good.qzf", containerOf("<?xml?><doc/>"));
  EXPECT_EQ(run({path}, echoDocument).out, rowOf("<?xml?><doc/>"));
  EXPECT_EQ(run({path}, echoDocument).status, 0);
}

TEST(Driver, OutcomesAndMessages) {
  const TempDir dir;
  const std::string good = dir.write("good.qzf", containerOf("document"));
  const std::string badHeader = dir.write("bad.qzf", "QZF\x01 not a container at all, but long enough to be a header");
  // A sound header over a stream whose checksum is wrong: only inflating
  // it to the end shows the fault.
  std::string damaged = containerOf("document");
  damaged.back() = static_cast<char>(damaged.back() ^ 1);
  const std::string badStream = dir.write("stream.qzf", damaged);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    DocumentStage stage;
    Outcome expected;
  };
  const Case cases[] = {
    {"no argument", {}, mustNotRun, {"Need a filename\n", -1}},
    {"missing file",
     {dir.path().string() + "/none"},
     mustNotRun,
     {"Could not open file " + dir.path().string() + "/none\n", -1}},
    {"empty path", {""}, mustNotRun, {"Could not open file \n", -1}},
#if defined(_WIN32)
    // Windows will not open a folder as a file.
    {"directory", {dir.path().string()}, mustNotRun, {"Could not open file " + dir.path().string() + "\n", -1}},
#else
    {"directory", {dir.path().string()}, mustNotRun, {testing::Rejection, -1}},
#endif
    {"rejected header", {badHeader}, mustNotRun, {testing::Rejection, -1}},
    {"stage writes and returns", {good}, echoDocument, {rowOf("document"), 0}},
    {"stage fails after rows", {good}, failAfterRows, {testing::HeaderLine + rowOf("row") + testing::Rejection, -1}},
    {"out of memory is a rejection", {good}, runOutOfMemory, {rowOf("rows") + testing::Rejection, -1}},
    // Whatever stops the stage, the rows before it show, headed once the
    // list was found.
    {"out of memory after the list",
     {good},
     headedThenOutOfMemory,
     {testing::HeaderLine + rowOf("rows") + testing::Rejection, -1}},
    {"a fault of the reader's own",
     {good},
     failOfItsOwn,
     {testing::HeaderLine + rowOf("rows") + testing::Rejection, -1}},
    {"a full table", {good}, overflow, {testing::HeaderLine + rowOf("rows") + testing::Rejection, -1}},
    {"a value over the table's limit",
     {good},
     overlongValue,
     {testing::HeaderLine + rowOf("rows") + testing::Rejection, -1}},
    {"what the stage leaves unread is checked", {good}, writeOnly, {rowOf("table"), 0}},
    {"a bad stream shows nothing of the table", {badStream}, writeOnly, {testing::Rejection, -1}},
    {"a bad stream hides the stage's error too", {badStream}, failAfterRows, {testing::Rejection, -1}},
    {"a stage that reads a bad stream", {badStream}, echoDocument, {testing::Rejection, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t window : testing::WindowSizes) {
      SCOPED_TRACE(window);
      const Outcome got = run(c.args, c.stage, window);
      EXPECT_EQ(got.out, c.expected.out);
      EXPECT_EQ(got.status, c.expected.status);
    }
  }
}

#if !defined(_WIN32)
// Output that cannot be written is a failure, whatever the outcome would
// have been.
TEST(Driver, AFailedWriteIsAFailure) {
  const TempDir dir;
  const std::string good = dir.write("good.qzf", containerOf("document"));
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  const char* const table[] = {"objtable", good.c_str(), nullptr};
  EXPECT_EQ(runDriver(2, table, echoDocument, full), -1);
  const char* const none[] = {"objtable", nullptr};
  EXPECT_EQ(runDriver(1, none, echoDocument, full), -1);
  std::fclose(full);
}
#endif

TEST(Driver, JoinsArgumentsWithSingleSpaces) {
  const TempDir dir;
  const std::string base = dir.path().string() + "/";
  dir.write("a b", containerOf("two"));
  dir.write("a b c", containerOf("three"));
  dir.write("a  c", containerOf("empty middle"));
  dir.write(" a", containerOf("empty first"));
  EXPECT_EQ(run({base + "a", "b"}, echoDocument).out, rowOf("two"));
  EXPECT_EQ(run({base + "a", "b", "c"}, echoDocument).out, rowOf("three"));
  EXPECT_EQ(run({base + "a", "", "c"}, echoDocument).out, rowOf("empty middle"));
  EXPECT_EQ(run({base, "a"}, echoDocument).out, rowOf("empty first"));
#if !defined(_WIN32)  // Windows itself drops trailing spaces from a file name
  // Nothing is trimmed: a trailing empty argument leaves a trailing space.
  EXPECT_EQ(run({base + "a", "b", ""}, mustNotRun).out, "Could not open file " + base + "a b \n");
#endif
}

}  // namespace
}  // namespace objtable
