// The writer's speed against its floor, side by side in one run: rewriting
// a container with one change in a hundred objects (rewriteBytes) against
// zlib's uncompress of the source plus compress2 of the new document at the
// same level; the same through an EditSource, as the Python module edits
// (the source inflated once for its table and the rewrite); and the new
// file's size against the source's. Each is timed by the wall clock and by
// the processor time the process used (less moved by other work on a shared
// machine), the best of the rounds for each.
//   rewrite_bench CONTAINER [ROUNDS]   (levels 1, 6 and 9; best of ROUNDS)
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "objtable/objtable.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Seconds {
  double wall = 1e30;
  double processor = 1e30;
};

template <typename Run>
Seconds bestSeconds(int rounds, Run run) {
  Seconds best;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    const std::clock_t used = std::clock();
    run();
    best.processor = std::min(best.processor, static_cast<double>(std::clock() - used) / CLOCKS_PER_SEC);
    best.wall = std::min(best.wall, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

std::uint32_t field(const std::string& bytes, std::size_t at) {
  std::uint32_t value;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stdout, "usage: rewrite_bench CONTAINER [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  std::ifstream file(argv[1], std::ios::binary);
  const std::string source((std::istreambuf_iterator<char>(file)), {});
  const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(source.data()), source.size());
  const objtable::Result read = objtable::readBytes(bytes);
  if (!read) {
    std::fprintf(stdout, "%s\n", read.message().c_str());
    return 1;
  }
  objtable::Edit edit;
  for (std::size_t i = 0; i < read.table().size(); i += 100) edit.set(i, objtable::Field::Name, "Renamed");

  std::printf("%zu objects, %zu changes, source %zu bytes\n", read.table().size(), edit.size(), source.size());
  std::printf("level  floor_s  rewrite_s  ratio  held_s  ratio  cpu: floor_s  ratio  held_ratio  new_bytes  new/source\n");
  for (const int level : {1, 6, 9}) {
    const objtable::WriteResult written = objtable::rewriteBytes(bytes, edit, {level});
    if (!written) {
      std::printf("%s\n", written.message().c_str());
      return 1;
    }
    const objtable::DocumentResult rewritten = objtable::readDocumentBytes(written.bytes());
    const std::string document(rewritten.document());
    std::vector<Bytef> inflated(field(source, 44));
    std::vector<Bytef> deflated(compressBound(static_cast<uLong>(document.size())));
    const Seconds floor = bestSeconds(rounds, [&] {
      uLongf inflatedSize = static_cast<uLongf>(inflated.size());
      uncompress(inflated.data(), &inflatedSize, reinterpret_cast<const Bytef*>(source.data()) + 52, field(source, 40));
      uLongf deflatedSize = static_cast<uLongf>(deflated.size());
      compress2(deflated.data(), &deflatedSize, reinterpret_cast<const Bytef*>(document.data()),
                static_cast<uLong>(document.size()), level);
    });
    const Seconds rewrite = bestSeconds(rounds, [&] { (void)objtable::rewriteBytes(bytes, edit, {level}); });
    // The table built and kept, as the module's edit() keeps it.
    const Seconds held = bestSeconds(rounds, [&] {
      objtable::EditSource once(bytes);
      const objtable::Result table = once.takeRead();
      (void)once.rewrite(edit, {level});
    });
    std::printf("%5d  %7.3f  %9.3f  %5.2f  %6.3f  %5.2f       %7.3f  %5.2f  %10.2f  %9zu  %10.3f\n", level, floor.wall,
                rewrite.wall, rewrite.wall / floor.wall, held.wall, held.wall / floor.wall, floor.processor,
                rewrite.processor / floor.processor, held.processor / floor.processor, written.bytes().size(),
                static_cast<double>(written.bytes().size()) / static_cast<double>(source.size()));
  }
  return 0;
}
