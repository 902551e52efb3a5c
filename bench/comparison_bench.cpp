// The comparison of two large tables that differ little: a million objects
// and a copy with 100 of them changed (25 renamed, 25 moved, 25 removed, 25
// added), the first compared with itself, and with a copy where every name
// changed.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "objtable/objtable.h"

namespace {

constexpr std::size_t Objects = 1'000'000;
constexpr std::size_t Changes = 100;

struct Pair {
  objtable::Table before, after, renamed;  // renamed: every object's name changed
};

const Pair& tables() {
  static const Pair pair = [] {
    static const char* const Types[] = {"Lighthouse", "Frigate", "Watchtower", "Market", "Barracks", "Wall"};
    std::vector<std::string> values;
    values.reserve(Objects * 4);
    std::mt19937 random(29);
    for (std::size_t i = 0; i < Objects; ++i) {
      values.push_back(std::to_string(random() % 10000) + "." + std::to_string(random() % 100));
      values.push_back(std::to_string(random() % 10000) + "." + std::to_string(random() % 100));
      values.push_back(std::to_string(random() % 360));
      values.push_back("Object " + std::to_string(i));
    }
    std::vector<objtable::Object> rows;
    for (std::size_t i = 0; i < Objects; ++i) {
      rows.push_back({Types[random() % 6], values[4 * i], values[4 * i + 1], values[4 * i + 2],
                      i % 2 == 0 ? "1" : "2", values[4 * i + 3]});
    }
    const std::string renamed = "Renamed", moved = "-1.5";
    std::vector<objtable::Object> after;
    after.reserve(Objects + Changes);
    for (std::size_t i = 0, c = 0; i < Objects; ++i) {
      objtable::Object o = rows[i];
      const bool edited = c < Changes && i == (c + 1) * (Objects / (Changes + 1));
      const std::size_t kind = edited ? c++ % 4 : 4;
      if (kind == 0) o.name = renamed;
      if (kind == 1) o.posX = moved;
      if (kind != 2) after.push_back(o);
      if (kind == 3) after.push_back({"Barracks", "0", "0", "0", "3", "New"});
    }
    std::vector<objtable::Object> renamedRows = rows;
    for (objtable::Object& o : renamedRows) o.name = renamed;
    return Pair{objtable::Table::fromObjects(rows), objtable::Table::fromObjects(after),
                objtable::Table::fromObjects(renamedRows)};
  }();
  return pair;
}

void CompareChanged(benchmark::State& state) {
  const Pair& pair = tables();
  std::size_t differences = 0;
  for (auto _ : state) {
    differences = objtable::compare(pair.before, pair.after).size();
    benchmark::DoNotOptimize(differences);
  }
  state.counters["differences"] = static_cast<double>(differences);
}
BENCHMARK(CompareChanged)->Unit(benchmark::kMillisecond);

void CompareEqual(benchmark::State& state) {
  const Pair& pair = tables();
  for (auto _ : state) benchmark::DoNotOptimize(objtable::compare(pair.before, pair.before).size());
}
BENCHMARK(CompareEqual)->Unit(benchmark::kMillisecond);

// No row in common: past the first search's bound, ids, then one gap of a
// million changes.
void CompareAllRenamed(benchmark::State& state) {
  const Pair& pair = tables();
  for (auto _ : state) benchmark::DoNotOptimize(objtable::compare(pair.before, pair.renamed).size());
}
BENCHMARK(CompareAllRenamed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
