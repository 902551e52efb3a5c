// Saving: the new file whole or the old one as it was, whatever fails and
// whenever the saver is killed; the target's permission bits kept; no
// temporary file left behind by a save that fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "objtable/objtable.h"
#include "process_runner.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#endif

namespace objtable {
namespace {

namespace fs = std::filesystem;

std::span<const std::byte> bytesOf(std::string_view s) {
  return {reinterpret_cast<const std::byte*>(s.data()), s.size()};
}

std::string contentsOf(const fs::path& path) { return testing::readFile(path); }

// The names in a folder: a failed save must leave only what was there.
// Paths, not strings: a Unicode name has no narrow form on Windows.
std::vector<fs::path> namesIn(const fs::path& folder) {
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}
using Names = std::vector<fs::path>;

TEST(Saving, NewTargetOverTargetAndOverTheSource) {
  const testing::TempDir dir;
  // A Unicode name, as Windows needs it in UTF-16.
  const fs::path target = dir.path() / fs::path(u8"M\u00e9rou \u2713.qzf");
  ASSERT_FALSE(replaceFile(target, bytesOf("first")));
  EXPECT_EQ(contentsOf(target), "first");
  ASSERT_FALSE(replaceFile(target, bytesOf("second, longer")));
  EXPECT_EQ(contentsOf(target), "second, longer");
  ASSERT_FALSE(replaceFile(target, bytesOf("")));
  EXPECT_EQ(contentsOf(target), "");
  // Over the very file the bytes come from.
  ASSERT_FALSE(replaceFile(target, bytesOf("source")));
  const std::string source = contentsOf(target);
  ASSERT_FALSE(replaceFile(target, bytesOf(source + source)));
  EXPECT_EQ(contentsOf(target), "sourcesource");
  EXPECT_EQ(namesIn(dir.path()), Names{target.filename()});
}

TEST(Saving, FailuresLeaveTheTargetAsItWas) {
  const testing::TempDir dir;
  const fs::path target = dir.path() / "map.qzf";
  ASSERT_FALSE(replaceFile(target, bytesOf("old")));
  // A folder that is not there, a target that is a folder.
  const std::error_code noFolder = replaceFile(dir.path() / "none" / "map.qzf", bytesOf("new"));
#if defined(_WIN32)
  EXPECT_TRUE(noFolder);  // the system's own error, ERROR_PATH_NOT_FOUND
#else
  EXPECT_EQ(noFolder, std::errc::no_such_file_or_directory);
#endif
  fs::create_directory(dir.path() / "folder");
  EXPECT_TRUE(replaceFile(dir.path() / "folder", bytesOf("new")));
  EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
  EXPECT_EQ(contentsOf(target), "old");
  EXPECT_EQ(namesIn(dir.path()), (Names{"folder", "map.qzf"}));
}

#if defined(_WIN32)

TEST(Saving, ReadOnlyTargetStaysOnWindows) {
  const testing::TempDir dir;
  const fs::path target = dir.path() / fs::path(u8"\u00e9crit.qzf");
  ASSERT_FALSE(replaceFile(target, bytesOf("old")));
  fs::permissions(target, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(replaceFile(target, bytesOf("new")), std::error_code(ERROR_ACCESS_DENIED, std::system_category()));
  EXPECT_EQ(contentsOf(target), "old");
  EXPECT_EQ(namesIn(dir.path()), Names{target.filename()});
  fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
}

#else

// A different content for every round, large enough that a save takes a
// while: a partial one would show.
std::string contentFor(std::uint64_t round, std::size_t size) {
  std::string text(size, '\0');
  std::mt19937_64 random(round);
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const std::uint64_t word = random();
    for (int b = 0; b < 8; ++b) text[i + b] = static_cast<char>(word >> (8 * b));
  }
  return text;
}

mode_t modeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0);
  return status.st_mode & 07777;
}

TEST(Saving, PermissionBits) {
  const testing::TempDir dir;
  const fs::path target = dir.path() / "map.qzf";
  const mode_t umaskBefore = ::umask(027);
  EXPECT_FALSE(replaceFile(target, bytesOf("new")));
  EXPECT_EQ(modeOf(target), 0640u);  // 0666 less the umask
  ::umask(umaskBefore);
  ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
  EXPECT_FALSE(replaceFile(target, bytesOf("kept")));
  EXPECT_EQ(modeOf(target), 0604u);
  // A read-only target in a writable folder is replaced, and stays read-only.
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  EXPECT_FALSE(replaceFile(target, bytesOf("replaced")));
  EXPECT_EQ(contentsOf(target), "replaced");
  EXPECT_EQ(modeOf(target), 0444u);
  EXPECT_EQ(namesIn(dir.path()), Names{"map.qzf"});
}

TEST(Saving, ThroughASymbolicLink) {
  const testing::TempDir dir;
  fs::create_directory(dir.path() / "maps");
  const fs::path file = dir.path() / "maps" / "map.qzf";
  const fs::path link = dir.path() / "link.qzf";
  ASSERT_FALSE(replaceFile(file, bytesOf("old")));
  fs::create_symlink(fs::path("maps") / "map.qzf", link);
  EXPECT_FALSE(replaceFile(link, bytesOf("new")));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(contentsOf(file), "new");
  EXPECT_EQ(namesIn(dir.path() / "maps"), Names{"map.qzf"});
}

// Runs `save` in a child process (which may change its own user, limits or
// mounts) and gives its exit status: 0 passed, 77 could not set up.
template <typename Save>
int inChild(Save save) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(save());
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The child's checks after a save that must fail: the error, the old
// target, nothing else in the folder.
int failedAsItShould(std::error_code error, const fs::path& target, std::string_view old) {
  if (!error) return 1;
  if (contentsOf(target) != old) return 2;
  if (namesIn(target.parent_path()) != Names{target.filename()}) return 3;
  return 0;
}

TEST(Saving, UnwritableFolder) {
  const testing::TempDir dir;
  const fs::path folder = dir.path() / "closed";
  fs::create_directory(folder);
  const fs::path target = folder / "map.qzf";
  ASSERT_FALSE(replaceFile(target, bytesOf("old")));
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  // Permission bits do not stop root: the save runs as nobody then.
  const int status = inChild([&] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 77;
    return failedAsItShould(replaceFile(target, bytesOf("new")), target, "old");
  });
  ::chmod(folder.c_str(), 0755);
  if (status == 77) GTEST_SKIP() << "cannot run as an unprivileged user";
  EXPECT_EQ(status, 0);
}

// A full file system: first a file size limit (any user), then a small
// file system of its own where the system lets this process mount one
// (root in a mount namespace), full, and read-only.
TEST(Saving, FullAndReadOnlyFileSystems) {
  const testing::TempDir dir;
  const fs::path target = dir.path() / "map.qzf";
  ASSERT_FALSE(replaceFile(target, bytesOf("old")));
  EXPECT_EQ(inChild([&] {
              ::signal(SIGXFSZ, SIG_IGN);
              const rlimit limit{4096, 4096};
              if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 77;
              return failedAsItShould(replaceFile(target, bytesOf(std::string(100000, 'n'))), target, "old");
            }),
            0);

  const fs::path mountPoint = dir.path() / "small";
  fs::create_directory(mountPoint);
  const fs::path onIt = mountPoint / "map.qzf";
  const int status = inChild([&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("objtable-test", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
      return 77;
    }
    if (replaceFile(onIt, bytesOf("old"))) return 10;
    if (const int full = failedAsItShould(replaceFile(onIt, bytesOf(std::string(1 << 20, 'n'))), onIt, "old")) {
      return 10 + full;
    }
    if (::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return 77;
    const std::error_code readOnly = replaceFile(onIt, bytesOf("new"));
    if (readOnly != std::errc::read_only_file_system) return 20;
    return failedAsItShould(readOnly, onIt, "old");
  });
  if (status == 77) GTEST_SKIP() << "cannot mount a small file system here (needs root in a mount namespace)";
  EXPECT_EQ(status, 0);
}

// A saver killed by SIGKILL at a hundred moments spread over its save: the
// target is each time what it was or the new content whole.
TEST(Saving, KilledAtAnyMomentLeavesOldOrNew) {
  const testing::TempDir dir;
  const fs::path target = dir.path() / "map.qzf";
  constexpr std::size_t Size = 4 << 20;
  std::string current = contentFor(0, Size);
  ASSERT_FALSE(replaceFile(target, bytesOf(current)));

  // How long one save takes here, to spread the kills over it.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_FALSE(replaceFile(target, bytesOf(current)));
  const auto saveTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  std::mt19937_64 random(20261217);
  std::uniform_int_distribution<std::int64_t> moment(0, saveTime.count() * 3 / 2 + 200);

  int completed = 0;
  for (std::uint64_t round = 1; round <= 100; ++round) {
    const std::string next = contentFor(round, Size);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(replaceFile(target, bytesOf(next)) ? 1 : 0);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string now = contentsOf(target);
    ASSERT_TRUE(now == current || now == next) << "round " << round << ": " << now.size() << " bytes, neither";
    if (now == next) {
      current = next;
      ++completed;
    }
    // A killed save cannot remove its temporary file: clear it for the next round.
    for (const fs::path& name : namesIn(dir.path())) {
      if (name != "map.qzf") fs::remove(dir.path() / name);
    }
  }
  RecordProperty("completed", completed);
}

#endif

}  // namespace
}  // namespace objtable
