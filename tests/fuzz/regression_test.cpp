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

template <typename Run>
void replay(const std::string& folder, Run run) {
  for (const auto& entry : fs::directory_iterator(fs::path(OBJTABLE_SOURCE_DIR) / "fuzz" / "regressions" / folder)) {
    SCOPED_TRACE(entry.path().string());
    const std::string bytes = testing::readFile(entry.path());
    const int status = run({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    EXPECT_TRUE(status == 0 || status == -1) << status;
  }
}

TEST(FuzzRegressions, Containers) { replay("container", fuzz::runContainer); }
TEST(FuzzRegressions, Documents) { replay("document", fuzz::runDocument); }

}  // namespace
}  // namespace objtable
