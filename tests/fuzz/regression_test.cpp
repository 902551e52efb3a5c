// Replays every input the fuzzers ever failed on, in the normal and the
// sanitizer build alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "edit_harness.h"
#include "harness.h"
#include "process_runner.h"

namespace objtable {
namespace {

namespace fs = std::filesystem;

std::span<const std::uint8_t> asBytes(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// Runs every input kept for a target; `passes` judges each status. Hidden
// files (placeholders that keep a folder in git) are not inputs.
template <typename Run, typename Passes>
void replay(const std::string& folder, Run run, Passes passes) {
  int inputs = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(OBJTABLE_SOURCE_DIR) / "fuzz" / "regressions" / folder)) {
    if (entry.path().filename().string().starts_with(".")) continue;
    SCOPED_TRACE(entry.path().string());
    const std::string bytes = testing::readFile(entry.path());
    const int status = run(asBytes(bytes));
    EXPECT_TRUE(passes(status)) << status;
    ++inputs;
  }
  EXPECT_GT(inputs, 0) << "no inputs in " << folder;
}

bool anExitStatus(int status) { return status == 0 || status == -1; }
bool agreed(int status) { return status == 0; }

// The harness must still take the tool's normal path, or the replays and the
// fuzzers would prove nothing: the sample reads whole, a damaged copy does not.
TEST(FuzzHarness, TakesTheToolsPaths) {
  const fs::path examples = fs::path(OBJTABLE_SOURCE_DIR) / "examples";
  const std::string container = testing::readFile(examples / "sample.qzf");
  const std::string document = testing::readFile(examples / "sample.xml");
  ASSERT_FALSE(container.empty());
  // The first byte picks the window: every choice must take the same path.
  for (const char window : {0, 1, 2, 3, 4, 5, 6, 7}) {
    SCOPED_TRACE(static_cast<int>(window));
    const std::string first(1, window);
    EXPECT_EQ(fuzz::runContainer(asBytes(first + container)), 0);
    EXPECT_EQ(fuzz::runContainer(asBytes(first + container.substr(0, container.size() - 1))), -1);
    EXPECT_EQ(fuzz::runDocument(asBytes(first + document)), 0);
    EXPECT_EQ(fuzz::runDocument(asBytes(first + document.substr(0, document.size() / 2))), -1);
    EXPECT_EQ(fuzz::runDifferential(asBytes(first + document)), 0);
    EXPECT_EQ(fuzz::runCheck(asBytes(first + document)), 0);
    EXPECT_EQ(fuzz::runCheck(asBytes(first + document.substr(0, document.size() / 2))), 0);
  }
  // The inflation comparison passes on a good payload and on a damaged one:
  // it compares verdicts, it does not ask for success.
  const std::string payload = container.substr(52);
  for (const char claim : {0, 1, 2, 3}) {
    EXPECT_EQ(fuzz::runInflation(asBytes(std::string{claim, 0, 0, 0} + payload)), 0);
    EXPECT_EQ(fuzz::runInflation(asBytes(std::string{claim, 7, 4, 1} + payload.substr(0, 100))), 0);
    EXPECT_EQ(fuzz::runInflaters(asBytes(std::string{claim, 0, 0, 0} + payload)), 0);
    EXPECT_EQ(fuzz::runInflaters(asBytes(std::string{claim, 7, 4, 1} + payload.substr(0, 100))), 0);
  }
}

TEST(FuzzRegressions, Containers) { replay("container", fuzz::runContainer, anExitStatus); }
TEST(FuzzRegressions, Documents) { replay("document", fuzz::runDocument, anExitStatus); }
TEST(FuzzRegressions, Inflation) { replay("inflation", fuzz::runInflation, agreed); }
TEST(FuzzRegressions, Inflaters) { replay("inflater", fuzz::runInflaters, agreed); }
TEST(FuzzRegressions, Differential) { replay("differential", fuzz::runDifferential, agreed); }
TEST(FuzzRegressions, Check) { replay("check", fuzz::runCheck, agreed); }
TEST(FuzzRegressions, Edits) { replay("edit", fuzz::runEdit, agreed); }

}  // namespace
}  // namespace objtable
