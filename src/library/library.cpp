// The library's reads: a container from a file or from memory, through the
// same container reader and document stage as the tool, into a Result.
#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>

#include "container/container.h"
#include "library/reading.h"
#include "library/table_storage.h"
#include "objtable/objtable.h"
#include "stage/document_stage.h"
#include "structural/object_scan.h"

namespace objtable {
namespace {

#define OBJTABLE_STRINGIFY2(x) #x
#define OBJTABLE_STRINGIFY(x) OBJTABLE_STRINGIFY2(x)
constexpr const char* VersionText = OBJTABLE_STRINGIFY(OBJTABLE_VERSION_MAJOR) "." OBJTABLE_STRINGIFY(
    OBJTABLE_VERSION_MINOR) "." OBJTABLE_STRINGIFY(OBJTABLE_VERSION_PATCH);

// The document stage over a container whose header has been read, into a
// table; nothing is handed out before the rest of the stream has inflated
// and passed its checksum.
Result readDocument(ContainerRead read) {
  if (!read.document) {
    if (read.readError != 0) return Result::ofOpenFailure(std::error_code(read.readError, std::generic_category()));
    return Result::ofRejection(Rejection::HeaderCheckFailed, read.failed);
  }
  auto storage = std::make_unique<Table::Storage>();
  const StageEnd end = runWholeDocument(scanObjectTable, *read.document, *storage);
  if (end.outOfMemory) return Result::ofRejection(Rejection::OutOfMemory);
  Table table(std::move(storage));
  if (end.formatError) {
    return Result::ofDocumentError(std::move(table), end.formatError->fault, end.formatError->offset);
  }
  return Result::ofTable(std::move(table));
}

// Every failure of the stream, and memory running out anywhere, is a
// rejection: never an exception through the API.
template <typename Read>
Result guarded(Read read) noexcept {
  try {
    return read();
  } catch (const StreamRejected& rejected) {
    return Result::ofRejection(Rejection::StreamFailed, HeaderCheck::Passed, rejected.fault);
  } catch (const std::exception&) {
    return Result::ofRejection(Rejection::OutOfMemory);
  }
}

std::FILE* openForReading(const std::filesystem::path& path) {
#if defined(_WIN32)
  return _wfopen(path.c_str(), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
}

}  // namespace

namespace detail {

Result readFile(const std::filesystem::path& path, std::size_t windowSize) {
  return guarded([&] {
    errno = 0;
    const InputFile file(openForReading(path));
    if (!file) return Result::ofOpenFailure(std::error_code(errno != 0 ? errno : ENOENT, std::generic_category()));
    return readDocument(readContainer(file.get(), windowSize));
  });
}

Result readBytes(std::span<const unsigned char> container, std::size_t windowSize) {
  return guarded([&] { return readDocument(readContainer(container, windowSize)); });
}

}  // namespace detail

const char* version() noexcept { return VersionText; }

Result readFile(const std::filesystem::path& path) { return detail::readFile(path, DocumentText::DefaultWindowSize); }

Result readBytes(std::span<const std::byte> container) {
  return detail::readBytes(
      std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(container.data()), container.size()),
      DocumentText::DefaultWindowSize);
}

Result readBytes(std::string_view container) {
  return readBytes(std::as_bytes(std::span<const char>(container.data(), container.size())));
}

Result Result::ofTable(Table table) {
  Result result;
  result.table_ = std::move(table);
  return result;
}

Result Result::ofOpenFailure(std::error_code error) {
  Result result;
  result.outcome_ = Outcome::OpenFailed;
  result.openError_ = error;
  return result;
}

Result Result::ofRejection(Rejection rejection, HeaderCheck check, StreamFault fault) {
  Result result;
  result.outcome_ = Outcome::ContainerRejected;
  result.rejection_ = rejection;
  result.headerCheck_ = check;
  result.streamFault_ = fault;
  return result;
}

Result Result::ofDocumentError(Table objectsBefore, DocumentFault fault, std::uint64_t offset) {
  Result result;
  result.outcome_ = Outcome::DocumentError;
  result.table_ = std::move(objectsBefore);
  result.documentFault_ = fault;
  result.documentOffset_ = offset;
  return result;
}

std::string Result::message() const {
  switch (outcome_) {
    case Outcome::Table:
      return "read " + std::to_string(table_.size()) + (table_.size() == 1 ? " object" : " objects");
    case Outcome::OpenFailed:
      return "could not open file: " + openError_.message();
    case Outcome::ContainerRejected:
      switch (rejection_) {
        case Rejection::HeaderCheckFailed:
          return "container rejected: header check failed: " + std::string(describe(headerCheck_));
        case Rejection::StreamFailed:
          return "container rejected: payload did not inflate: " + std::string(describe(streamFault_));
        case Rejection::OutOfMemory:
        case Rejection::None:
          break;
      }
      return "container rejected: out of memory";
    case Outcome::DocumentError:
      return "document error at byte " + std::to_string(documentOffset_) + ": " + std::string(describe(documentFault_));
  }
  return "unknown outcome";
}

}  // namespace objtable
