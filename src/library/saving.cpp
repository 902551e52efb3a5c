// The one way a file is saved: a new file beside the target, written whole
// and flushed, then moved over it in one step.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <random>
#include <string>

#include "objtable/objtable.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace objtable {
namespace {

constexpr int NameAttempts = 100;

// A name in the target's folder no other save picks by chance: the target's
// own name (so that a left-over is recognisable), then a random suffix.
std::filesystem::path temporaryName(const std::filesystem::path& target, std::mt19937_64& random) {
  static constexpr char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix = ".";
  for (int i = 0; i < 12; ++i) suffix += Digits[random() % 36];
  suffix += ".tmp";
  std::filesystem::path name = target;
  name += std::filesystem::path(suffix);
  return name.parent_path() / (std::filesystem::path(".") += name.filename());
}

std::mt19937_64 seededRandom() {
  std::random_device device;
  return std::mt19937_64((std::uint64_t{device()} << 32) ^ device());
}

#if defined(_WIN32)

std::error_code lastError() { return std::error_code(static_cast<int>(GetLastError()), std::system_category()); }

std::error_code replace(const std::filesystem::path& target, std::span<const std::byte> bytes) {
  // The system refuses to move over a read-only file (not every emulation
  // of it does): said before anything is written, the same everywhere.
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return std::error_code(ERROR_ACCESS_DENIED, std::system_category());
  }
  std::mt19937_64 random = seededRandom();
  std::filesystem::path temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < NameAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = temporaryName(target, random);
    file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return lastError();
  }
  if (file == INVALID_HANDLE_VALUE) return lastError();
  std::error_code error;
  for (std::span<const std::byte> rest = bytes; !rest.empty() && !error;) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, rest.data(), piece, &written, nullptr)) error = lastError();
    rest = rest.subspan(written);
  }
  if (!error && !FlushFileBuffers(file)) error = lastError();
  if (!CloseHandle(file) && !error) error = lastError();
  if (!error && !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = lastError();
  }
  if (error) DeleteFileW(temporary.c_str());
  return error;
}

#else

std::error_code systemError() { return std::error_code(errno, std::generic_category()); }

// The folder's entry of the new name is only durable once the folder is
// flushed; a file system that cannot flush a folder says EINVAL, and the
// rename has then done all it can.
std::error_code flushFolder(const std::filesystem::path& folder) {
  const int handle = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return systemError();
  std::error_code error;
  if (::fsync(handle) != 0 && errno != EINVAL) error = systemError();
  ::close(handle);
  return error;
}

std::error_code writeAll(int handle, std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(handle, bytes.data(), std::min<std::size_t>(bytes.size(), 1u << 30));
    if (written < 0) {
      if (errno == EINTR) continue;
      return systemError();
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

std::error_code replace(const std::filesystem::path& link, std::span<const std::byte> bytes) {
  // A symbolic link stays one: the file it leads to is the one replaced.
  struct stat entry {};
  std::error_code resolveError;
  const std::filesystem::path target = ::lstat(link.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)
                                           ? std::filesystem::weakly_canonical(link, resolveError)
                                           : link;
  if (resolveError) return resolveError;
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return std::make_error_code(std::errc::is_a_directory);

  // Created 0666 so that the system takes the umask off, as for any new
  // file; an existing target's bits are put back below.
  std::mt19937_64 random = seededRandom();
  std::filesystem::path temporary;
  int handle = -1;
  for (int attempt = 0; attempt < NameAttempts && handle < 0; ++attempt) {
    temporary = temporaryName(target, random);
    handle = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle < 0 && errno != EEXIST) return systemError();
  }
  if (handle < 0) return systemError();

  std::error_code error = writeAll(handle, bytes);
  if (!error && exists) {
    // The owner too where this process may give it (as root); otherwise the
    // saver's own, as any editor leaves it.
    if (::fchown(handle, existing.st_uid, existing.st_gid) != 0) {
      [[maybe_unused]] const int ignored = ::fchown(handle, static_cast<uid_t>(-1), existing.st_gid);
    }
    if (::fchmod(handle, existing.st_mode & 07777) != 0) error = systemError();
  }
  if (!error && ::fsync(handle) != 0) error = systemError();
  if (::close(handle) != 0 && !error) error = systemError();
  if (!error && ::rename(temporary.c_str(), target.c_str()) != 0) error = systemError();
  if (error) {
    ::unlink(temporary.c_str());
    return error;
  }
  return flushFolder(target.parent_path());
}

#endif

}  // namespace

std::error_code replaceFile(const std::filesystem::path& target, std::span<const std::byte> bytes) {
  try {
    return replace(target, bytes);
  } catch (const std::bad_alloc&) {
    return std::make_error_code(std::errc::not_enough_memory);
  } catch (const std::system_error& error) {
    return error.code();
  }
}

}  // namespace objtable
