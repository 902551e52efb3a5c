// Command-line front end: owns the path made from the arguments, the input
// file handle, the output held back until the document has been checked
// whole, every message the tool writes and every exit status.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "container/container.h"

namespace objtable {

// What the document stage writes. The payload's checksum comes at the very
// end of the stream, so nothing is shown until the whole stream has inflated
// and passed: the text is held in chunks (never copied to grow) and the
// driver writes it out then, or drops it.
class HeldOutput {
 public:
  void append(std::string_view bytes) {
    if (bytes.size() > room_) {
      appendAcrossChunks(bytes);
      return;
    }
    if (bytes.empty()) return;  // its data may be null, which memcpy must not see
    std::memcpy(at_, bytes.data(), bytes.size());
    at_ += bytes.size();
    room_ -= bytes.size();
  }
  void append(char byte) {
    if (room_ == 0) startChunk();
    *at_++ = byte;
    --room_;
  }
  std::size_t size() const noexcept;
  // Writes everything held to `out`, in order.
  void writeTo(std::FILE* out) const;

 private:
  struct Chunk {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity;
  };
  void startChunk();
  void appendAcrossChunks(std::string_view bytes);

  std::vector<Chunk> chunks_;
  char* at_ = nullptr;
  std::size_t room_ = 0;
};

// The document stage: reads the document and writes to `out`, and throws a
// plain integer (FormatError) when the document is malformed.
using DocumentStage = void (*)(DocumentText& document, HeldOutput& out);

// Runs the tool for `argv` (element 0 is the program's name) and returns the
// exit status: 0, or -1 on every failure it detects, a failed write to `out`
// included. Messages and the table share `out`, in the order they are
// produced; nothing goes anywhere else. `windowSize` is the document's window.
int runDriver(int argc, const char* const* argv, DocumentStage stage, std::FILE* out,
              std::size_t windowSize = DocumentText::DefaultWindowSize);

struct FileClose {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using InputFile = std::unique_ptr<std::FILE, FileClose>;

// Everything after the file opened: reads the container from `file` (closing
// it once read), hands the document to `stage` and returns the exit status,
// writing the held table and only the shared rejection message.
int runOnFile(InputFile file, DocumentStage stage, std::FILE* out,
              std::size_t windowSize = DocumentText::DefaultWindowSize);

}  // namespace objtable
