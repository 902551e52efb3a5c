// The platform layer: opening a file by its UTF-8 name, and on Windows the
// arguments.
#include "cli/platform.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace objtable::platform {

#if defined(_WIN32)

namespace {

std::wstring widened(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // A first call with no buffer returns the UTF-16 length needed; the second fills a string of
  // exactly that length.
  const int wide = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), wide);
  return out;
}

std::string narrowed(const wchar_t* wide) {
  // A length of -1 makes the count include the terminating NUL, so 1 means an empty argument, and
  // the NUL is popped after conversion.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), bytes, nullptr, nullptr);
  out.pop_back();  // the terminating NUL
  return out;
}

}  // namespace

InputFile openUtf8(const std::string& path) { return openInputFile(widened(path).c_str()); }

std::vector<std::string> utf8Arguments(int argc, const wchar_t* const* argv) {
  std::vector<std::string> arguments;
  // Element 0, the program's name, is converted too, so the vector lines up with argc as runDriver
  // expects.
  for (int i = 0; i < argc; ++i) arguments.push_back(narrowed(argv[i]));
  return arguments;
}

#else

InputFile openUtf8(const std::string& path) { return openInputFile(path.c_str()); }

#endif

}  // namespace objtable::platform
