// The document view's C interface over objtable::readDocumentBytes, with
// the writer's places of the objects (the reader's own rules) turned into
// lines.
#include "document_c.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "objtable/objtable.h"
#include "writer/run_places.h"

namespace {

// Every 64th line's start is kept: a million objects' ten million lines
// take 600 KB of index, not 40 MB, and a line is found by at most 63
// searches for a line feed from the one kept before it.
constexpr std::size_t LinesPerMark = 64;

}  // namespace

struct objtable_document {
  objtable::DocumentResult out;
  std::string message;
  std::size_t lines = 1;
  std::vector<std::uint32_t> marks{0};     // the start of lines 0, 64, 128, ...
  std::vector<std::uint32_t> objectLines;  // two per object
};

namespace {

using objtable::writer::ObjectPlace;

// One pass over the text: the marks, the line count, and each object's
// first and last line (the places come in document order).
void findLines(objtable_document& d, const std::vector<ObjectPlace>& objects) {
  const std::string_view text = d.out.document();
  d.objectLines.reserve(2 * objects.size());
  std::size_t line = 0;
  std::size_t lineStart = 0;
  std::size_t next = 0;  // the next place to give a line: 2 * object + end
  const auto place = [&](std::size_t k) -> std::size_t {
    const ObjectPlace& o = objects[k / 2];
    return k % 2 == 0 ? o.begin : o.end - 1;  // end is one past the '>'
  };
  if (text.empty()) return;  // one empty line, and no objects
  for (;;) {
    const void* found = std::memchr(text.data() + lineStart, '\n', text.size() - lineStart);
    const std::size_t lineEnd = found ? static_cast<const char*>(found) - text.data() : text.size();
    while (next < 2 * objects.size() && place(next) <= lineEnd) {
      d.objectLines.push_back(static_cast<std::uint32_t>(line));
      ++next;
    }
    if (!found) break;
    lineStart = lineEnd + 1;
    if (++line % LinesPerMark == 0) d.marks.push_back(static_cast<std::uint32_t>(lineStart));
  }
  d.lines = line + 1;
}

}  // namespace

extern "C" {

objtable_document* objtable_document_read(const unsigned char* bytes, size_t size) {
  try {
    auto d = std::make_unique<objtable_document>();
    d->out = objtable::readDocumentBytes(
        std::as_bytes(std::span(reinterpret_cast<const char*>(bytes), bytes == nullptr ? 0 : size)));
    if (!d->out) {
      d->message = d->out.message();
      return d.release();
    }
    std::vector<ObjectPlace> objects;
    const objtable::Result read = objtable::readDocument(d->out.document());
    if (read) {
      try {
        objects = objtable::writer::locateRuns(d->out.document(), read.table().size()).objects;
      } catch (const objtable::writer::PlacesDisagree&) {
        objects.clear();  // a fault of the library's own: the lines without the objects
      }
    }
    findLines(*d, objects);
    return d.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void objtable_document_free(objtable_document* d) { std::unique_ptr<objtable_document>{d}; }

const char* objtable_document_message(const objtable_document* d) { return d->message.c_str(); }

const unsigned char* objtable_document_text(const objtable_document* d) {
  return reinterpret_cast<const unsigned char*>(d->out.document().data());
}

size_t objtable_document_size(const objtable_document* d) { return d->out.document().size(); }

size_t objtable_document_line_count(const objtable_document* d) { return d->lines; }

double objtable_document_line_start(const objtable_document* d, size_t line) {
  const std::string_view text = d->out.document();
  if (line >= d->lines) return static_cast<double>(text.size());
  std::size_t at = d->marks[line / LinesPerMark];
  for (std::size_t k = line % LinesPerMark; k > 0; --k) {
    at = static_cast<const char*>(std::memchr(text.data() + at, '\n', text.size() - at)) - text.data() + 1;
  }
  return static_cast<double>(at);
}

size_t objtable_document_object_count(const objtable_document* d) { return d->objectLines.size() / 2; }

const uint32_t* objtable_document_object_lines(const objtable_document* d) { return d->objectLines.data(); }
}
