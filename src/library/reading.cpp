// The reads behind the API: a container from a file or from memory, through
// the container reader and the document stage, into a Result. Apart from
// the rest of the API so that the tool links only this.
#include "library/reading.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>

#include "library/access.h"

namespace objtable {
namespace {

using detail::Access;

Rejection rejectionOf(StageFailure failure) noexcept {
  switch (failure) {
    case StageFailure::OutOfMemory:
      return Rejection::OutOfMemory;
    case StageFailure::RowsOverflow:
      return Rejection::TableTooLarge;
    case StageFailure::Internal:
    case StageFailure::None:
      break;
  }
  return Rejection::InternalFault;
}

// The document stage over a container whose header has been read, into a
// table; nothing is handed out before the rest of the stream has inflated
// and passed its checksum.
Result readDocument(ContainerRead read, DocumentStage stage) {
  if (!read.document) {
    if (read.readError != 0) return Access::ofOpenFailure(std::error_code(read.readError, std::generic_category()));
    return Access::ofHeaderFailure(read.failed);
  }
  auto storage = std::make_unique<Access::Storage>();
  const StageEnd end = runWholeDocument(stage, *read.document, *storage);
  Table table = Access::tableOf(std::move(storage));
  if (end.failure != StageFailure::None) return Access::ofRejection(rejectionOf(end.failure), std::move(table));
  if (end.formatError) {
    const bool inList = Access::listFound(table);
    const std::size_t objectsBefore = table.size();
    return Access::ofDocumentError(std::move(table), end.formatError->fault, end.formatError->offset,
                                   end.faultPosition, inList ? std::optional(objectsBefore) : std::nullopt);
  }
  return Access::ofTable(std::move(table));
}

}  // namespace

namespace detail {

Result resultOfFault(const Fault& fault) noexcept {
  if (fault.kind == FaultKind::Stream) return Access::ofStreamFailure(static_cast<const StreamRejected&>(fault).fault);
  return Access::ofRejection(fault.kind == FaultKind::TableFull ? Rejection::TableTooLarge : Rejection::InternalFault);
}

InputFile openContainerFile(const std::filesystem::path& path, std::error_code& error) {
  errno = 0;
  InputFile file = openInputFile(path.c_str());
  if (!file) error = std::error_code(errno != 0 ? errno : ENOENT, std::generic_category());
  return file;
}

Result readOpenFile(InputFile file, std::size_t windowSize, DocumentStage stage) {
  return guarded([&] { return readDocument(readContainer(file.get(), windowSize), stage); });
}

Result readFile(const std::filesystem::path& path, std::size_t windowSize, DocumentStage stage) {
  return guarded([&] {
    std::error_code error;
    InputFile file = openContainerFile(path, error);
    if (!file) return Access::ofOpenFailure(error);
    return readOpenFile(std::move(file), windowSize, stage);
  });
}

Result readBytes(std::span<const unsigned char> container, std::size_t windowSize, DocumentStage stage) {
  return guarded([&] { return readDocument(readContainer(container, windowSize), stage); });
}

Result readDocumentText(std::string_view document, DocumentStage stage) {
  return guarded([&] {
    ContainerRead read;
    read.document.emplace(document);
    return readDocument(std::move(read), stage);
  });
}

}  // namespace detail

}  // namespace objtable
