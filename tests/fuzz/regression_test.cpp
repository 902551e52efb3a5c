// Replays every input the fuzzers ever failed on, in the normal and the
// sanitizer build alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harness.h"
#include "process.h"

namespace objtable {
namespace {

namespace fs = std::filesystem;

std::span<const std::uint8_t> asBytes(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

template <typename Run>
void replay(const std::string& folder, Run run) {
  for (const auto& entry : fs::directory_iterator(fs::path(OBJTABLE_SOURCE_DIR) / "fuzz" / "regressions" / folder)) {
    SCOPED_TRACE(entry.path().string());
    const std::string bytes = testing::readFile(entry.path());
    const int status = run(asBytes(bytes));
    EXPECT_TRUE(status == 0 || status == -1) << status;
  }
}

// The harness must still take the tool's normal path, or the replays and the
// fuzzers would prove nothing: the sample reads whole, a damaged copy does not.
TEST(FuzzHarness, TakesTheToolsPaths) {
  const fs::path examples = fs::path(OBJTABLE_SOURCE_DIR) / "examples";
  const std::string container = testing::readFile(examples / "sample.qzf");
  const std::string document = testing::readFile(examples / "sample.xml");
  ASSERT_FALSE(container.empty());
  EXPECT_EQ(fuzz::runContainer(asBytes(container)), 0);
  EXPECT_EQ(fuzz::runContainer(asBytes(container.substr(0, container.size() - 1))), -1);
  EXPECT_EQ(fuzz::runDocument(asBytes(document)), 0);
  EXPECT_EQ(fuzz::runDocument(asBytes(document.substr(0, document.size() / 2))), -1);
}

TEST(FuzzRegressions, Containers) { replay("container", fuzz::runContainer); }
TEST(FuzzRegressions, Documents) { replay("document", fuzz::runDocument); }

}  // namespace
}  // namespace objtable
