// The built executable, as a user runs it: standard output byte for byte,
// standard error always empty, and the exit status as the shell sees it.
#include <gtest/gtest.h>

#include <string>

#include "container_builder.h"
#include "process.h"

namespace objtable {
namespace {

using testing::containerOf;
using testing::documentOf;
using testing::runObjtable;
using testing::TempDir;

const std::vector<testing::ObjectValues> TwoObjects = {
    {"Tower", "10.5", "-3.25", "90", "1", "North gate"},
    {"Wall", "0", "0", "0", "2", "Zoë"},
};

TEST(Objtable, FailureTable) {
  const TempDir dir;
  const std::string good = dir.write("good.qzf", containerOf(documentOf(TwoObjects)));
  const std::string emptyList = dir.write("empty.qzf", containerOf(documentOf({})));
  testing::HeaderFields upperCaseF;
  upperCaseF.thirdMagic = "QZF";
  const std::string header = dir.write("header.qzf", containerOf(documentOf(TwoObjects), upperCaseF));
  const std::string corrupt = dir.write("corrupt.qzf", containerOf(documentOf(TwoObjects)).substr(0, 80));
  const std::string malformed = dir.write("malformed.qzf", containerOf("<?xml version=\"1.1\" encoding=\"utf-8\"?>"));
  const std::string emptyFile = dir.write("empty-file", "");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string out;
    int status;
  };
  const Case cases[] = {
      {"no argument", {}, "Need a filename\n", 255},
      {"missing file", {dir.path().string() + "/missing.qzf"}, "Could not open file " + dir.path().string() + "/missing.qzf\n", 255},
      {"empty argument", {""}, "Could not open file \n", 255},
      {"directory", {dir.path().string()}, "Could not open file\n", 255},
      {"empty file", {emptyFile}, "Could not open file\n", 255},
      {"/dev/null", {"/dev/null"}, "Could not open file\n", 255},
      {"header rejected", {header}, "Could not open file\n", 255},
      {"payload does not inflate", {corrupt}, "Could not open file\n", 255},
      {"malformed document", {malformed}, "Could not open file\n", 255},
      {"empty object list", {emptyList}, "Type,PosX,PosY,Orientation,Player,Name", 0},
      {"table", {good}, testing::tableOf(TwoObjects), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = runObjtable(c.args);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.signal, 0);
  }
}

TEST(Objtable, JoinsArgumentsIntoOnePath) {
  const TempDir dir;
  const std::string base = dir.path().string() + "/";
  dir.write("my map.qzf", containerOf(documentOf(TwoObjects)));
  dir.write("my  map.qzf", containerOf(documentOf({})));
  EXPECT_EQ(runObjtable({base + "my", "map.qzf"}).out, testing::tableOf(TwoObjects));
  EXPECT_EQ(runObjtable({base + "my", "", "map.qzf"}).out, "Type,PosX,PosY,Orientation,Player,Name");
  const auto missing = runObjtable({base + "my", "other", "map.qzf"});
  EXPECT_EQ(missing.out, "Could not open file " + base + "my other map.qzf\n");
  EXPECT_EQ(missing.exitStatus, 255);
}

TEST(Objtable, RunsOnTheSample) {
  const auto result = runObjtable({OBJTABLE_SOURCE_DIR "/examples/sample.qzf"});
  EXPECT_EQ(result.out, testing::readFile(OBJTABLE_SOURCE_DIR "/examples/sample.csv"));
  EXPECT_EQ(result.exitStatus, 0);
}

}  // namespace
}  // namespace objtable
