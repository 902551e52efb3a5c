// Microbenchmarks: where the time goes, in bytes of document per second.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>

#include "bench_documents.h"
#include "container_builder.h"
#include "export/object_table.h"
#include "xml/xml.h"

namespace {

const std::string& document() {
  static const std::string text = objtable::bench::realisticDocument(100'000);
  return text;
}

objtable::DocumentText copyOf(const std::string& text) {
  objtable::DocumentText copy{
      objtable::DocumentBuffer(std::make_unique_for_overwrite<char[]>(text.size()).release()),
      static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(text.size())};
  std::memcpy(copy.bytes.get(), text.data(), text.size());
  return copy;
}

// The reader alone, object by object, as the export drives it.
void ReadObjects(benchmark::State& state) {
  const std::string& text = document();
  const std::uint32_t listAt = static_cast<std::uint32_t>(text.find("<Object "));
  objtable::XmlNode object;
  for (auto _ : state) {
    std::uint32_t cursor = listAt;
    for (;;) {
      objtable::parseElement(text, cursor, object);
      benchmark::DoNotOptimize(object.children.size());
      const std::uint32_t next = objtable::advanceToNextOpen(text, cursor);
      if (text[next + 1] == '/') break;
      cursor = next;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ReadObjects)->Unit(benchmark::kMillisecond);

// The whole document stage: declaration, list, every row, into /dev/null.
void ExportTable(benchmark::State& state) {
  const std::string& text = document();
  std::FILE* sink = std::fopen("/dev/null", "wb");
  for (auto _ : state) {
    state.PauseTiming();
    objtable::DocumentText copy = copyOf(text);
    state.ResumeTiming();
    objtable::exportObjectTable(std::move(copy), sink);
  }
  std::fclose(sink);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ExportTable)->Unit(benchmark::kMillisecond);

// Inflation of the same document, the cost everything else is measured against.
void Inflate(benchmark::State& state) {
  const std::string& text = document();
  const std::string compressed = objtable::testing::compressBytes(text);
  std::string out(text.size(), '\0');
  for (auto _ : state) {
    uLongf produced = out.size();
    uncompress(reinterpret_cast<Bytef*>(out.data()), &produced, reinterpret_cast<const Bytef*>(compressed.data()),
               compressed.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(Inflate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
