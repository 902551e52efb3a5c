// Prints, for each file named, one JSON line of what the C interface read:
// the reference the WebAssembly module's run under node is compared with,
// byte for byte (web/wasm/reading_json.js prints the same form).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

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

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    objtable_reading* r = objtable_read(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (r == nullptr) return 1;
    std::printf(
        "{\"file\":%s,\"outcome\":%s,\"rejection\":%s,\"detail\":%s,\"fault\":%s,\"offset\":%.0f,"
        "\"line\":%.0f,\"column\":%.0f,\"object\":%.0f,\"message\":%s,\"rows\":%zu,\"values\":%s}\n",
        quoted(argv[i]).c_str(), quoted(objtable_outcome(r)).c_str(), quoted(objtable_rejection(r)).c_str(),
        quoted(objtable_detail(r)).c_str(), quoted(objtable_fault(r)).c_str(), objtable_offset(r),
        objtable_line(r), objtable_column(r), objtable_object(r),
        quoted(objtable_message(r)).c_str(), objtable_row_count(r),
        quoted({reinterpret_cast<const char*>(objtable_values(r)), objtable_values_size(r)}).c_str());
    objtable_free(r);
  }
  return 0;
}
