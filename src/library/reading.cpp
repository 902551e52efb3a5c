// The reads behind the API: a container from a file or from memory, through
// the container reader and the document stage, into a Result. Apart from
// the rest of the API so that the tool links only this.
#include "library/reading.h"

#include <cerrno>
#include <cstdint>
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

// The Result of a stage run to the end over a stream that passed: `held`
// is the table the Result keeps, `rows` where the rows went.
template <typename Rows>
Result resultOfStage(const StageEnd& end, const Rows& rows, Table held) {
  if (end.failure != StageFailure::None) return Access::ofRejection(rejectionOf(end.failure), std::move(held));
  if (end.formatError) {
    const std::optional<std::size_t> object = rows.listFound() ? std::optional(rows.size()) : std::nullopt;
    return Access::ofDocumentError(std::move(held), end.formatError->fault, end.formatError->offset, end.faultPosition,
                                   object);
  }
  return Access::ofTable(std::move(held));
}

// The rows to one sink, and where each object lies to another.
class PlacesTee final : public RowSink {
 public:
  PlacesTee(RowSink& rows, RowSink& places) noexcept : rows_(rows), places_(places) {}
  void beginTable() override { rows_.beginTable(); }
  void addRow(const Row& row) override { rows_.addRow(row); }
  void objectAt(std::uint64_t begin, std::uint64_t end) override { places_.objectAt(begin, end); }

 private:
  RowSink& rows_;
  RowSink& places_;
};

// The document stage over a container whose header has been read, into
// `rows` (and the objects' places to `places`, if given); nothing is handed
// out before the rest of the stream has inflated and passed its checksum.
// `keep` makes the Result's table of the rows.
template <typename Rows, typename Keep>
Result readDocument(ContainerRead read, DocumentStage stage, Rows& rows, Keep keep, RowSink* places = nullptr) {
  if (!read.document) {
    if (read.readError != 0) return Access::ofOpenFailure(std::error_code(read.readError, std::generic_category()));
    return Access::ofHeaderFailure(read.failed);
  }
  const StageEnd end = [&] {
    if (!places) return runWholeDocument(stage, *read.document, rows);
    PlacesTee tee(rows, *places);
    return runWholeDocument(stage, *read.document, tee);
  }();
  return resultOfStage(end, rows, keep());
}

// Into a Table with its index, for the API.
Result readDocument(ContainerRead read, DocumentStage stage, RowSink* places = nullptr) {
  auto storage = std::make_unique<Access::Storage>();
  Access::Storage& rows = *storage;
  return readDocument(std::move(read), stage, rows, [&] { return Access::tableOf(std::move(storage)); }, places);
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

Result readOpenFile(InputFile file, std::size_t windowSize, DocumentStage stage, TableText& text) {
  return guarded([&] { return readDocument(readContainer(file.get(), windowSize), stage, text, [] { return Table(); }); });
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

Result readBytes(std::span<const unsigned char> container, std::size_t windowSize, DocumentStage stage, KeptRows& rows) {
  return guarded([&] { return readDocument(readContainer(container, windowSize), stage, rows, [] { return Table(); }); });
}

Result readDocumentText(std::string_view document, DocumentStage stage) {
  return guarded([&] {
    ContainerRead read;
    read.document.emplace(document);
    return readDocument(std::move(read), stage);
  });
}

Result readDocumentText(std::string_view document, RowSink& places) {
  return guarded([&] {
    ContainerRead read;
    read.document.emplace(document);
    return readDocument(std::move(read), scanObjectTable, &places);
  });
}

}  // namespace detail

}  // namespace objtable
