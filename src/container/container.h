// Container reader: owns reading a container, from a file or from bytes in
// memory, into its header verdict and the document text, which inflates
// from the zlib payload as it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

#include "container/header.h"
#include "document/document_text.h"

namespace objtable {

// An open container file, closed when dropped.
struct FileClose {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using InputFile = std::unique_ptr<std::FILE, FileClose>;

// Opens the file of the system's own name `name` (on Windows UTF-16, so
// that any name the system can hold opens) for binary reading; empty when
// it cannot, with errno set. A plain name, not a std::filesystem::path, so
// that the tool needs none of that library's code.
InputFile openInputFile(const std::filesystem::path::value_type* name);

// What reading a container's header gave: the document, or why there is
// none.
struct ContainerRead {
  std::optional<DocumentText> document;  // present exactly when the header passed
  HeaderCheck failed = HeaderCheck::Passed;
  int readError = 0;  // the system's error when the header could not be read (a directory: EISDIR)
};

// What reading a container's header gave, for a reader that takes the
// inflated bytes itself: the payload's source, or why there is none.
struct PayloadRead {
  std::unique_ptr<DocumentSource> source;  // present exactly when the header passed
  HeaderCheck failed = HeaderCheck::Passed;
  int readError = 0;               // as ContainerRead's
  std::uint32_t inflatedSize = 0;  // the header's claim: the source never produces more
};

// Reads and checks the header, as readContainer does; the source produces
// the inflated bytes with the same verdict as the document would.
PayloadRead readPayload(std::FILE* file);
PayloadRead readPayload(std::span<const unsigned char> bytes);

// Reads and checks the header from `file`, positioned at its start. The
// document inflates from the file as it is read: the file must stay open
// until then. Does not close the file. May throw std::bad_alloc.
ContainerRead readContainer(std::FILE* file, std::size_t windowSize = DocumentText::DefaultWindowSize);

// The same for a whole container's bytes in memory, which must outlive the
// document.
ContainerRead readContainer(std::span<const unsigned char> bytes,
                            std::size_t windowSize = DocumentText::DefaultWindowSize);

// The document, or nothing when the container was rejected for any reason.
std::optional<DocumentText> readContainerPayload(std::FILE* file,
                                                 std::size_t windowSize = DocumentText::DefaultWindowSize);

// The payload on its own: at most `compressedSize` bytes from `file`, read in
// chunks of `inputChunkSize`, inflated as zlib's one-shot uncompress would
// inflate them into a buffer of `inflatedSize` bytes, with the same verdict.
DocumentText inflatingDocument(std::FILE* file, std::uint32_t compressedSize, std::uint32_t inflatedSize,
                               std::size_t windowSize = DocumentText::DefaultWindowSize,
                               std::size_t inputChunkSize = 64 * 1024);

// The same from bytes in memory: at most `compressedSize` of `payload`.
DocumentText inflatingDocument(std::span<const unsigned char> payload, std::uint32_t compressedSize,
                               std::uint32_t inflatedSize, std::size_t windowSize = DocumentText::DefaultWindowSize);

}  // namespace objtable
