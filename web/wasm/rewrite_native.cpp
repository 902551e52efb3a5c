// The native writer's rewrite of one container, for the page's editor
// tests and benchmark: the page's saved bytes are held to these.
//   rewrite_native SOURCE OUT CHANGE...
// each CHANGE one of
//   set OBJECT FIELD HEX          (FIELD 0 Type to 5 Name, HEX the value's bytes)
//   remove OBJECT
//   insert BEFORE LIKE N (FIELD HEX)×N
// Writes the new container to OUT and prints {"ms": the rewrite's time}; a
// refusal is printed as {"refused": message} with status 1.
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "objtable/objtable.h"

namespace {

std::string bytesOf(const char* hex) {
  std::string out;
  for (const char* p = hex; p[0] != '\0' && p[1] != '\0'; p += 2) {
    out.push_back(static_cast<char>(std::strtoul(std::string(p, 2).c_str(), nullptr, 16)));
  }
  return out;
}

std::size_t indexOf(const char* text) { return static_cast<std::size_t>(std::strtoull(text, nullptr, 10)); }
objtable::Field fieldOf(const char* text) { return static_cast<objtable::Field>(std::strtoul(text, nullptr, 10)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::puts("usage: rewrite_native SOURCE OUT CHANGE...");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  objtable::Edit edit;
  for (int i = 3; i < argc;) {
    const std::string kind = argv[i];
    if (kind == "set" && i + 3 < argc) {
      edit.set(indexOf(argv[i + 1]), fieldOf(argv[i + 2]), bytesOf(argv[i + 3]));
      i += 4;
    } else if (kind == "remove" && i + 1 < argc) {
      edit.remove(indexOf(argv[i + 1]));
      i += 2;
    } else if (kind == "insert" && i + 3 < argc) {
      const std::size_t count = indexOf(argv[i + 3]);
      std::vector<std::pair<objtable::Field, std::string>> held;
      for (std::size_t k = 0; k < count && i + 5 + 2 * static_cast<int>(k) < argc; ++k) {
        held.emplace_back(fieldOf(argv[i + 4 + 2 * k]), bytesOf(argv[i + 5 + 2 * k]));
      }
      std::vector<std::pair<objtable::Field, std::string_view>> values(held.begin(), held.end());
      edit.insert(indexOf(argv[i + 1]), indexOf(argv[i + 2]), values);
      i += 4 + 2 * static_cast<int>(count);
    } else {
      std::printf("unknown change at argument %d\n", i);
      return 2;
    }
  }
  const auto started = std::chrono::steady_clock::now();
  const objtable::WriteResult written = objtable::rewriteBytes(std::as_bytes(std::span(source)), edit);
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
  if (!written) {
    std::printf("{\"refused\": \"%s\"}\n", written.message().c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(written.bytes().data()), static_cast<std::streamsize>(written.bytes().size()));
  std::printf("{\"ms\": %.3f}\n", took.count());
  return out ? 0 : 1;
}
