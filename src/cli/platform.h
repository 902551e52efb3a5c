// Internal to the front end: the little that differs between platforms.
// Paths and arguments are UTF-8 strings everywhere in the tool; on Windows
// the arguments arrive as UTF-16 and files are opened by their UTF-16 names,
// so that any name a user can type opens, whatever the ANSI code page.
#pragma once

#include <string>
#include <vector>

#include "container/container.h"

namespace objtable::platform {

// Opens the file named by the UTF-8 `path` (on Linux its bytes as they are).
InputFile openUtf8(const std::string& path);

#if defined(_WIN32)
// The command line's arguments as UTF-8.
std::vector<std::string> utf8Arguments(int argc, const wchar_t* const* argv);
#endif

}  // namespace objtable::platform
