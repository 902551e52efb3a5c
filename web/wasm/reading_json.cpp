// Prints, for each file named, one JSON line of what the C interface read:
// the reference the WebAssembly module's run under node is compared with,
// byte for byte (web/wasm/reading_json.js prints the same form). With
// --compare first, one line per pair of files of what changed between them;
// with --document, one line per file of its document's lines and objects.
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "document_c.h"
#include "reading_c.h"

namespace {

// Every byte outside printable ASCII, and the quote and backslash, as
// \u00XX of the byte itself: invalid UTF-8 stays visible and exact.
std::string quoted(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
      out.push_back(c);
    } else {
      char escape[7];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    }
  }
  return out + "\"";
}

std::string bytesOf(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A reading's values, its pieces one after another.
std::string valuesOf(const objtable_reading* r) {
  std::string values;
  for (std::size_t i = 0; i < objtable_value_piece_count(r); ++i) {
    values.append(reinterpret_cast<const char*>(objtable_value_piece(r, i)), objtable_value_piece_size(r, i));
  }
  return values;
}

objtable_reading* readingOf(const char* path) {
  const std::string bytes = bytesOf(path);
  return objtable_read(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// --document: for each file named, one JSON line of its document's message,
// size, where each line starts and each object's first and last line.
int printDocuments(int argc, char** argv) {
  for (int i = 2; i < argc; ++i) {
    const std::string bytes = bytesOf(argv[i]);
    objtable_document* d = objtable_document_read(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (d == nullptr) return 1;
    std::string starts, objects;
    for (std::size_t line = 0; line < objtable_document_line_count(d); ++line) {
      if (line > 0) starts += ',';
      starts += std::to_string(static_cast<unsigned long long>(objtable_document_line_start(d, line)));
    }
    for (std::size_t k = 0; k < 2 * objtable_document_object_count(d); ++k) {
      if (k > 0) objects += ',';
      objects += std::to_string(objtable_document_object_lines(d)[k]);
    }
    std::printf("{\"file\":%s,\"message\":%s,\"size\":%zu,\"starts\":[%s],\"objects\":[%s]}\n", quoted(argv[i]).c_str(),
                quoted(objtable_document_message(d)).c_str(), objtable_document_size(d), starts.c_str(), objects.c_str());
    objtable_document_free(d);
  }
  return 0;
}

// --compare: for each pair of files named, one JSON line of what changed
// between them.
int printComparisons(int argc, char** argv) {
  for (int i = 2; i + 1 < argc; i += 2) {
    objtable_reading* before = readingOf(argv[i]);
    objtable_reading* after = readingOf(argv[i + 1]);
    objtable_comparison* c = before && after ? objtable_compare(before, after) : nullptr;
    if (c != nullptr) {
      std::printf("{\"before\":%s,\"after\":%s,\"rows\":%zu,\"values\":%s}\n", quoted(argv[i]).c_str(),
                  quoted(argv[i + 1]).c_str(), objtable_comparison_row_count(c),
                  quoted({reinterpret_cast<const char*>(objtable_comparison_values(c)), objtable_comparison_values_size(c)})
                      .c_str());
    }
    objtable_comparison_free(c);
    objtable_free(before);
    objtable_free(after);
    if (c == nullptr) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--compare") return printComparisons(argc, argv);
  if (argc > 1 && std::string_view(argv[1]) == "--document") return printDocuments(argc, argv);
  for (int i = 1; i < argc; ++i) {
    objtable_reading* r = readingOf(argv[i]);
    if (r == nullptr) return 1;
    std::printf(
        "{\"file\":%s,\"outcome\":%s,\"rejection\":%s,\"detail\":%s,\"fault\":%s,\"offset\":%.0f,"
        "\"line\":%.0f,\"column\":%.0f,\"object\":%.0f,\"message\":%s,\"rows\":%zu,\"values\":%s}\n",
        quoted(argv[i]).c_str(), quoted(objtable_outcome(r)).c_str(), quoted(objtable_rejection(r)).c_str(),
        quoted(objtable_detail(r)).c_str(), quoted(objtable_fault(r)).c_str(), objtable_offset(r),
        objtable_line(r), objtable_column(r), objtable_object(r),
        quoted(objtable_message(r)).c_str(), objtable_row_count(r),
        quoted(valuesOf(r)).c_str());
    objtable_free(r);
  }
  return 0;
}
