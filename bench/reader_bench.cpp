// Microbenchmarks: where the time goes, in bytes of document per second.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench_documents.h"
#include "container/adler32.h"
#include "container/container.h"
#include "container_builder.h"
#include "objtable/objtable.h"
#include "csv_sink.h"
#include "reference/object_table.h"
#include "held_output.h"
#include "structural/object_scan.h"
#include "reference/readers.h"

namespace {

const std::string& document() {
  static const std::string text = objtable::bench::realisticDocument(100'000);
  return text;
}

const std::string& payload() {
  static const std::string compressed = objtable::testing::compressBytes(document());
  return compressed;
}

void countBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
}

// The reader alone, object by object, as the export drives it, over a text
// already in memory (copied through the window).
void ReadObjects(benchmark::State& state) {
  const std::string& text = document();
  const std::size_t listAt = text.find("<Object ");
  objtable::XmlNode object;
  for (auto _ : state) {
    objtable::DocumentText windowed(text);
    objtable::TextCursor cursor(windowed);
    cursor.step(listAt);
    objtable::ElementReader reader(cursor);
    for (;;) {
      reader.read(object);
      benchmark::DoNotOptimize(object.children.size());
      cursor.advanceToNextOpen();
      if (cursor.startsWith("</")) break;
    }
  }
  countBytes(state);
}
BENCHMARK(ReadObjects)->Unit(benchmark::kMillisecond);

// The whole document stage over a text in memory: declaration, list, every
// row, held.
void ExportTable(benchmark::State& state) {
  for (auto _ : state) {
    objtable::DocumentText windowed(document());
    objtable::HeldOutput out;
    objtable::CsvTable rows(out);
    objtable::exportObjectTable(windowed, rows);
    benchmark::DoNotOptimize(out.size());
  }
  countBytes(state);
}
BENCHMARK(ExportTable)->Unit(benchmark::kMillisecond);

// The same stage read by the structural reader, with the kernel the tool
// picks (0) or with SSE2 (1) and AVX2 (2) on their own.
void ScanTable(benchmark::State& state) {
  using objtable::InstructionSet;
  const int choice = static_cast<int>(state.range(0));
  const InstructionSet kernel = choice == 2 ? InstructionSet::Avx2 : InstructionSet::Sse2;
  if (choice != 0 && !objtable::instructionSetRuns(kernel)) {
    state.SkipWithError("the processor lacks this kernel");
    return;
  }
  for (auto _ : state) {
    objtable::DocumentText windowed(document());
    objtable::HeldOutput out;
    objtable::CsvTable rows(out);
    if (choice == 0) {
      objtable::scanObjectTable(windowed, rows);
    } else {
      objtable::structural::scanObjectTableWith(kernel, windowed, rows);
    }
    benchmark::DoNotOptimize(out.size());
  }
  countBytes(state);
}
BENCHMARK(ScanTable)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The document stage alone: the same reads with rows handed to a sink that
// only measures them, so that neither a table's fresh pages nor its copies
// are in the figure (ScanTable has both).
class MeasuringSink final : public objtable::RowSink {
 public:
  void beginTable() override {}
  void addRow(const objtable::Row& row) override {
    bytes += row.type.size() + row.posX.size() + row.posY.size() + row.orientation.size() + row.player.size() +
             row.name.size();
  }
  std::size_t bytes = 0;
};

void ScanRows(benchmark::State& state) {
  using objtable::InstructionSet;
  const InstructionSet kernel = state.range(0) == 2 ? InstructionSet::Avx2 : InstructionSet::Sse2;
  if (!objtable::instructionSetRuns(kernel)) {
    state.SkipWithError("the processor lacks this kernel");
    return;
  }
  for (auto _ : state) {
    objtable::DocumentText windowed(document());
    MeasuringSink rows;
    objtable::structural::scanObjectTableWith(kernel, windowed, rows);
    benchmark::DoNotOptimize(rows.bytes);
  }
  countBytes(state);
}
BENCHMARK(ScanRows)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Inflation of the same document: one uncompress into a buffer of its size,
// and the tool's streaming inflater through its window, every window slid
// over and dropped.
void Uncompress(benchmark::State& state) {
  std::string out(document().size(), '\0');
  for (auto _ : state) {
    uLongf produced = out.size();
    uncompress(reinterpret_cast<Bytef*>(out.data()), &produced, reinterpret_cast<const Bytef*>(payload().data()),
               payload().size());
    benchmark::DoNotOptimize(out.data());
  }
  countBytes(state);
}
BENCHMARK(Uncompress)->Unit(benchmark::kMillisecond);

void StreamInflate(benchmark::State& state) {
  std::string bytes = payload();
  for (auto _ : state) {
    std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    objtable::DocumentText windowed = objtable::inflatingDocument(file, static_cast<std::uint32_t>(bytes.size()),
                                                                  static_cast<std::uint32_t>(document().size()),
                                                                  static_cast<std::size_t>(state.range(0)));
    windowed.drain();
    std::fclose(file);
  }
  countBytes(state);
}
BENCHMARK(StreamInflate)->Arg(16 << 10)->Arg(64 << 10)->Arg(256 << 10)->Unit(benchmark::kMillisecond);

// The document out and in, each beside zlib's one call that does the same
// work: readDocumentBytes against Uncompress above (the whole container in
// memory, the document into a buffer of its own each time), packDocument
// unchecked and checked against compress2 at the same level.
// uncompress into a new buffer each time, as the floor program and the
// document out both must: the buffer's first touch is part of the cost.
void UncompressFresh(benchmark::State& state) {
  for (auto _ : state) {
    const auto out = std::make_unique_for_overwrite<char[]>(document().size());
    uLongf produced = document().size();
    uncompress(reinterpret_cast<Bytef*>(out.get()), &produced, reinterpret_cast<const Bytef*>(payload().data()),
               payload().size());
    benchmark::DoNotOptimize(out.get());
  }
  countBytes(state);
}
BENCHMARK(UncompressFresh)->Unit(benchmark::kMillisecond);

void ReadDocument(benchmark::State& state) {
  static const std::string container = objtable::testing::containerOf(document());
  const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(container.data()), container.size());
  for (auto _ : state) {
    const objtable::DocumentResult out = objtable::readDocumentBytes(bytes);
    if (out.document().size() != document().size()) state.SkipWithError("the document did not come out whole");
    benchmark::DoNotOptimize(out.document().data());
  }
  countBytes(state);
}
BENCHMARK(ReadDocument)->Unit(benchmark::kMillisecond);

void Compress2(benchmark::State& state) {
  std::string out(compressBound(static_cast<uLong>(document().size())), '\0');
  for (auto _ : state) {
    uLongf produced = out.size();
    compress2(reinterpret_cast<Bytef*>(out.data()), &produced, reinterpret_cast<const Bytef*>(document().data()),
              document().size(), 6);
    benchmark::DoNotOptimize(out.data());
  }
  countBytes(state);
}
BENCHMARK(Compress2)->Unit(benchmark::kMillisecond);

// Arg 0: unchecked; 1: the reader's check first, as the command packs.
void Pack(benchmark::State& state) {
  objtable::PackOptions options;
  options.checkDocument = state.range(0) != 0;
  for (auto _ : state) {
    const objtable::PackResult packed = objtable::packDocument(document(), options);
    if (!packed) state.SkipWithError("not packed");
    benchmark::DoNotOptimize(packed.bytes().data());
  }
  countBytes(state);
}
BENCHMARK(Pack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The payload's checksum over the same document in memory: zlib's adler32
// (0), and the container reader's own kernels, byte by byte (1), SSE2 (2)
// and AVX2 (3).
void Adler32(benchmark::State& state) {
  using objtable::InstructionSet;
  const int choice = static_cast<int>(state.range(0));
  const InstructionSet kernel = choice == 3   ? InstructionSet::Avx2
                                : choice == 2 ? InstructionSet::Sse2
                                              : InstructionSet::Portable;
  if (choice != 0 && !objtable::instructionSetRuns(kernel)) {
    state.SkipWithError("the processor lacks this kernel");
    return;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(document().data());
  const objtable::checksum::Adler32Update update = objtable::checksum::adler32Of(kernel);
  for (auto _ : state) {
    const std::uint32_t sum = choice == 0
                                  ? static_cast<std::uint32_t>(adler32(1, bytes, static_cast<uInt>(document().size())))
                                  : update(objtable::checksum::Adler32Start, bytes, document().size());
    benchmark::DoNotOptimize(sum);
  }
  countBytes(state);
}
BENCHMARK(Adler32)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
