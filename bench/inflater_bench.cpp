// The project's inflater against zlib's raw inflate, side by side: each
// container's document deflated again at levels 0, 1, 6 and 9 (and each
// further file named, at level 6), then inflated by both the way the
// container reader drives them (64 KiB of input at a time, through one
// 256 KiB window), in alternating rounds: the project's with the fast loop
// of the chosen instruction set and, where that is another, the portable
// one. Prints a Markdown table of MB/s of output (medians, over the thread's
// processor time, which other programs on a busy machine disturb less than
// the wall clock) and the ratios to zlib.
//   inflater_bench [--rounds N] [--only own|zlib] [--set portable] [--level L] CONTAINER... [--files FILE...]
// (--only runs one of the two, for a profiler, and prints nothing; --set
// portable gives --only own the portable loop; --level deflates the
// containers' documents at that level alone.)
#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "container_file.h"
#include "inflate/inflater.h"

namespace {

std::string readAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The document inside a container, inflated whole with zlib.
std::string documentOf(const char* path) {
  ContainerSizes sizes{};
  std::FILE* file = openContainer(path, sizes);
  if (!file) return {};
  std::string payload(sizes.compressed, '\0');
  payload.resize(std::fread(payload.data(), 1, payload.size(), file));
  std::fclose(file);
  std::string text(sizes.inflated, '\0');
  uLongf size = sizes.inflated;
  if (uncompress(reinterpret_cast<Bytef*>(text.data()), &size, reinterpret_cast<const Bytef*>(payload.data()),
                 static_cast<uLong>(payload.size())) != Z_OK) {
    return {};
  }
  text.resize(size);
  return text;
}

// Raw deflate data, as the container's payload holds it inside the zlib
// header and trailer.
std::string deflated(const std::string& text, int level) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Seconds to inflate `data` whole; the output's bytes are summed so that
// nothing is left unused. -1 when the inflater does not reach the end.
template <class Inflater, class... Choice>
double secondsToInflate(const std::string& data, std::size_t expected, unsigned& sum, Choice... choice) {
  constexpr std::size_t Chunk = 64 * 1024;
  std::vector<unsigned char> window(256 * 1024);
  const double start = threadSeconds();
  Inflater inflater(choice...);
  const auto* in = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t inputLeft = data.size(), total = 0;
  for (;;) {
    if (inflater.io.availIn == 0) {
      const std::size_t n = std::min(Chunk, inputLeft);
      inflater.io.nextIn = in;
      inflater.io.availIn = n;
      in += n;
      inputLeft -= n;
    }
    inflater.io.nextOut = window.data();
    inflater.io.availOut = window.size();
    const objtable::inflate::Status status = inflater.run();
    const std::size_t produced = window.size() - inflater.io.availOut;
    total += produced;
    sum += produced != 0 ? window[produced - 1] : 0;
    if (status == objtable::inflate::Status::End) break;
    if (status != objtable::inflate::Status::Progress) return -1;
  }
  return total == expected ? threadSeconds() - start : -1;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 7;
  struct Input {
    std::string name, text;
    int level;
  };
  std::vector<Input> inputs;
  bool files = false;
  std::string only;
  std::vector<int> levels = {0, 1, 6, 9};
  // The fast loops timed: the chosen one, and the portable one beside it.
  std::vector<objtable::InstructionSet> sets = {objtable::chosenInstructionSet()};
  if (sets.front() != objtable::InstructionSet::Portable) sets.push_back(objtable::InstructionSet::Portable);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (arg == "--set" && i + 1 < argc) {
      if (std::string(argv[++i]) == "portable") sets = {objtable::InstructionSet::Portable};
    } else if (arg == "--level" && i + 1 < argc) {
      levels = {std::atoi(argv[++i])};
    } else if (arg == "--files") {
      files = true;
    } else if (files) {
      std::string name = arg.substr(arg.find_last_of('/') + 1);
      inputs.push_back({name, readAll(argv[i]), 6});
    } else {
      const std::string text = documentOf(argv[i]);
      if (text.empty()) return 1;
      const std::string name = arg.substr(arg.find_last_of('/') + 1);
      for (const int level : levels) inputs.push_back({name, text, level});
    }
  }
  if (only.empty()) {
    std::printf("| input | level | inflated (MB) | zlib (MB/s) |");
    for (const auto set : sets) std::printf(" own, %s (MB/s) | ÷ zlib |", objtable::instructionSetName(set).data());
    std::printf("\n|---|---:|---:|---:|");
    for (std::size_t i = 0; i < sets.size(); ++i) std::printf("---:|---:|");
    std::printf("\n");
  }
  unsigned sum = 0;
  for (const Input& input : inputs) {
    if (input.text.empty()) continue;
    const std::string data = deflated(input.text, input.level);
    const std::size_t size = input.text.size();
    if (!only.empty()) {
      for (int r = 0; r < rounds; ++r) {
        const double took = only == "own"
                                ? secondsToInflate<objtable::inflate::Inflater>(data, size, sum, sets.front())
                                : secondsToInflate<objtable::inflate::ZlibInflater>(data, size, sum);
        if (took < 0) return 1;
      }
      continue;
    }
    std::vector<double> zlib;
    std::vector<std::vector<double>> own(sets.size());
    for (int r = 0; r < rounds; ++r) {
      zlib.push_back(secondsToInflate<objtable::inflate::ZlibInflater>(data, size, sum));
      for (std::size_t i = 0; i < sets.size(); ++i) {
        own[i].push_back(secondsToInflate<objtable::inflate::Inflater>(data, size, sum, sets[i]));
      }
    }
    if (*std::min_element(zlib.begin(), zlib.end()) < 0) return 1;
    const double mb = static_cast<double>(size) / 1e6;
    const double zlibRate = mb / median(zlib);
    std::printf("| %s | %d | %.1f | %.0f |", input.name.c_str(), input.level, mb, zlibRate);
    for (const auto& times : own) {
      if (*std::min_element(times.begin(), times.end()) < 0) return 1;
      const double ownRate = mb / median(times);
      std::printf(" %.0f | %.2f |", ownRate, ownRate / zlibRate);
    }
    std::printf("\n");
  }
  return sum == 0xFFFFFFFF ? 2 : 0;  // keeps the sums alive
}
