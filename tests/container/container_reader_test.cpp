#include "container/container.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <optional>
#include <string>

#include "container_builder.h"
#include "harness.h"
#include "process_runner.h"
#include "window_sizes.h"

namespace objtable {
namespace {

using testing::compressBytes;
using testing::containerOf;
using testing::containerWithPayload;
using testing::HeaderFields;

const std::string Document = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Scenario>hello, container</Scenario>\n";
const std::string Payload = compressBytes(Document);
const auto DocumentSize = static_cast<std::uint32_t>(Document.size());
const auto PayloadSize = static_cast<std::uint32_t>(Payload.size());

HeaderFields with(const std::function<void(HeaderFields&)>& change) {
  HeaderFields fields;
  change(fields);
  return fields;
}

std::string withPayload(const std::string& payload, const std::function<void(HeaderFields&)>& change = {}) {
  HeaderFields fields;
  if (change) change(fields);
  return containerWithPayload(payload, DocumentSize, fields);
}

using fuzz::inflateAll;

// The reader is given a handle; it must work the same on a regular file and
// on a stream whose length it cannot know in advance. Nothing when the header
// or the stream is rejected.
enum class Handle { RegularFile, MemoryStream };

std::optional<std::string> readThrough(Handle handle, const std::string& bytes,
                                       std::size_t window = DocumentText::DefaultWindowSize) {
  testing::TempDir dir;
  std::FILE* file =
      handle == Handle::RegularFile ? std::fopen(dir.write("c.bin", bytes).c_str(), "rb") : testing::streamOf(bytes);
  EXPECT_NE(file, nullptr);
  auto document = readContainerPayload(file, window);
  std::optional<std::string> text = document ? inflateAll(*document) : std::nullopt;
  std::fclose(file);
  return text;
}

struct Case {
  const char* name;
  std::string container;
  bool accepted;
};

std::vector<Case> headerCases() {
  return {
      {"valid", containerOf(Document), true},
      // First block.
      {"first magic lower case", containerOf(Document, with([](auto& f) { f.firstMagic = "QZf"; })), false},
      {"first magic other", containerOf(Document, with([](auto& f) { f.firstMagic = "XZF"; })), false},
      {"first version 1", containerOf(Document, with([](auto& f) { f.firstVersion = 1; })), false},
      {"first version 3", containerOf(Document, with([](auto& f) { f.firstVersion = 3; })), false},
      // Second block.
      {"second magic", containerOf(Document, with([](auto& f) { f.secondMagic = "QZh"; })), false},
      {"second version 1", containerOf(Document, with([](auto& f) { f.secondVersion = 1; })), false},
      {"second version 3", containerOf(Document, with([](auto& f) { f.secondVersion = 3; })), false},
      {"first value 7", containerOf(Document, with([](auto& f) { f.secondValues[0] = 7; })), false},
      {"first value 8 in high byte", containerOf(Document, with([](auto& f) { f.secondValues[0] = 8u << 24; })), false},
      {"second value 2", containerOf(Document, with([](auto& f) { f.secondValues[1] = 2; })), false},
      {"third value 0", containerOf(Document, with([](auto& f) { f.secondValues[2] = 0; })), false},
      // Third block: only the case of the last letter differs from the first magic.
      {"third magic upper F", containerOf(Document, with([](auto& f) { f.thirdMagic = "QZF"; })), false},
      {"third version 1", containerOf(Document, with([](auto& f) { f.thirdVersion = 1; })), false},
      {"third version 3", containerOf(Document, with([](auto& f) { f.thirdVersion = 3; })), false},
      {"format magic off by one", containerOf(Document, with([](auto& f) { f.formatMagic = 0x0637F2BC; })), false},
      {"format magic byte-swapped", containerOf(Document, with([](auto& f) { f.formatMagic = 0xBDF23706; })), false},
      // Section length against compressed size + 12.
      {"section length exact", withPayload(Payload, [](auto& f) { f.sectionLength = PayloadSize + 12; }), true},
      {"section length larger", withPayload(Payload, [](auto& f) { f.sectionLength = PayloadSize + 1000; }), true},
      {"section length maximal", withPayload(Payload, [](auto& f) { f.sectionLength = 0xFFFFFFFF; }), true},
      {"section length one short", withPayload(Payload, [](auto& f) { f.sectionLength = PayloadSize + 11; }), false},
      {"section length 5", withPayload(Payload, [](auto& f) { f.sectionLength = 5; }), false},
      {"section length 0", withPayload(Payload, [](auto& f) { f.sectionLength = 0; }), false},
      {"section length 11, compressed 0 (no wrap)",
       withPayload(Payload,
                   [](auto& f) {
                     f.sectionLength = 11;
                     f.compressedSize = 0;
                   }),
       false},
      {"compressed size near 4 GiB does not wrap the sum",
       withPayload(Payload,
                   [](auto& f) {
                     f.sectionLength = 5;
                     f.compressedSize = 0xFFFFFFFA;
                   }),
       false},
      // The fields nothing reads.
      {"uninterpreted fields arbitrary", containerOf(Document, with([](auto& f) {
                                                       f.firstUninterpreted = 0xDEADBEEF;
                                                       f.thirdUninterpreted = 0xFFFFFFFF;
                                                       f.lastUninterpreted = 0x12345678;
                                                     })),
       true},
      // Inflated size as capacity.
      {"inflated size exact", withPayload(Payload, [](auto& f) { f.inflatedSize = DocumentSize; }), true},
      {"inflated size one short", withPayload(Payload, [](auto& f) { f.inflatedSize = DocumentSize - 1; }), false},
      {"inflated size 0", withPayload(Payload, [](auto& f) { f.inflatedSize = 0; }), false},
      {"inflated size 1", withPayload(Payload, [](auto& f) { f.inflatedSize = 1; }), false},
      {"inflated size larger", withPayload(Payload, [](auto& f) { f.inflatedSize = DocumentSize + 1000; }), true},
      {"inflated size 4 GiB", withPayload(Payload, [](auto& f) { f.inflatedSize = 0xFFFFFFFF; }), true},
      // The payload and what follows it.
      {"bytes after the payload", containerOf(Document) + "trailing garbage", true},
      {"bytes after the stream inside the payload", withPayload(Payload + "junk inside the section"), true},
      {"raw deflate payload", withPayload(compressBytes(Document, -1, -15)), false},
      {"gzip payload", withPayload(compressBytes(Document, -1, 31)), false},
      {"payload cut short", containerOf(Document).substr(0, 52 + Payload.size() - 3), false},
      {"no payload at all", containerOf(Document).substr(0, 52), false},
      {"corrupt payload", withPayload(std::string(Payload).replace(Payload.size() / 2, 4, "\xFF\x00\xFF\x00", 4)),
       false},
      {"compressed size beyond the file, stream complete",
       withPayload(Payload,
                   [](auto& f) {
                     f.compressedSize = PayloadSize + 500;
                     f.sectionLength = 0xFFFFFFFF;
                   }),
       true},
      {"largest compressed size a section can cover, stream complete",
       withPayload(Payload,
                   [](auto& f) {
                     f.compressedSize = 0xFFFFFFF3;
                     f.sectionLength = 0xFFFFFFFF;
                   }),
       true},
      {"compressed size 4 GiB needs more section than 32 bits hold",
       withPayload(Payload,
                   [](auto& f) {
                     f.compressedSize = 0xFFFFFFFF;
                     f.sectionLength = 0xFFFFFFFF;
                   }),
       false},
      {"compressed size short of the stream", withPayload(Payload, [](auto& f) { f.compressedSize = PayloadSize - 1; }),
       false},
      {"compressed size 0", withPayload(Payload, [](auto& f) { f.compressedSize = 0; }), false},
      {"empty document", containerOf(""), true},
  };
}

class ContainerReader : public ::testing::TestWithParam<Handle> {};

TEST_P(ContainerReader, ChecksEachFieldAndInflates) {
  for (const Case& c : headerCases()) {
    SCOPED_TRACE(c.name);
    for (const std::size_t window : testing::WindowSizes) {
      SCOPED_TRACE(window);
      const auto text = readThrough(GetParam(), c.container, window);
      ASSERT_EQ(text.has_value(), c.accepted);
      if (!c.accepted) continue;
      // The text is what inflation produced, whatever larger size was claimed.
      const std::string expected = c.container.size() == 52 + compressBytes("").size() ? "" : Document;
      EXPECT_EQ(*text, expected);
    }
  }
}

TEST_P(ContainerReader, RejectsEveryTruncatedHeader) {
  const std::string container = containerOf(Document);
  for (std::size_t length = 0; length <= 52; ++length) {
    SCOPED_TRACE(length);
    EXPECT_FALSE(readThrough(GetParam(), container.substr(0, length)));
  }
}

TEST_P(ContainerReader, RejectsAStreamThatNeedsAPresetDictionary) {
  z_stream stream{};
  ASSERT_EQ(deflateInit(&stream, Z_DEFAULT_COMPRESSION), Z_OK);
  const std::string dictionary = "<Scenario></Scenario>";
  deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary.data()),
                       static_cast<uInt>(dictionary.size()));
  std::string out(1024, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Document.data()));
  stream.avail_in = DocumentSize;
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  EXPECT_FALSE(readThrough(GetParam(), withPayload(out)));
}

TEST_P(ContainerReader, InflatesALargeDocument) {
  std::string big;
  for (int i = 0; big.size() < (20u << 20); ++i)
    big += "<Object><Type>unit " + std::to_string(i) + "</Type></Object>\n";
  for (const std::size_t window : {std::size_t{4097}, DocumentText::DefaultWindowSize}) {
    const auto text = readThrough(GetParam(), containerOf(big), window);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, big);
  }
}

INSTANTIATE_TEST_SUITE_P(Handles, ContainerReader, ::testing::Values(Handle::RegularFile, Handle::MemoryStream),
                         [](const auto& info) {
                           return info.param == Handle::RegularFile ? "RegularFile" : "MemoryStream";
                         });

// The streaming inflater against zlib's one-shot uncompress: the same
// verdict and the same bytes for every kind of block and flush point, every
// claim around the true size, windows and input chunks of every size, and
// compressed sizes short of the payload and beyond the file.
TEST(Inflation, SameVerdictAsUncompress) {
  std::string text;
  for (int i = 0; text.size() < 3000; ++i) text += "<Object><Type>unit " + std::to_string(i) + "</Type></Object>\n";
  const auto compressed = [&](auto change) {
    testing::StreamOptions options;
    change(options);
    return testing::compressStream(text, options);
  };
  const std::string dynamic = compressed([](auto&) {});
  struct Payload {
    const char* name;
    std::string bytes;
    bool passesAtTheTrueSize;
  };
  const Payload payloads[] = {
      {"stored blocks", compressed([](auto& o) { o.level = 0; }), true},
      {"fixed codes", compressed([](auto& o) { o.strategy = Z_FIXED; }), true},
      {"dynamic codes", dynamic, true},
      {"sync flush points", compressed([](auto& o) {
         o.flushEvery = 100;
         o.flush = Z_SYNC_FLUSH;
       }),
       true},
      {"full flush points", compressed([](auto& o) {
         o.flushEvery = 100;
         o.flush = Z_FULL_FLUSH;
       }),
       true},
      {"preset dictionary", compressed([](auto& o) { o.dictionary = "<Object><Type>"; }), false},
      {"bytes after the stream", dynamic + "trailing", true},
      {"cut in the checksum", dynamic.substr(0, dynamic.size() - 1), false},
      {"checksum wrong", dynamic.substr(0, dynamic.size() - 1) + static_cast<char>(dynamic.back() ^ 1), false},
      {"raw deflate", compressBytes(text, -1, -15), false},
  };
  const auto size = static_cast<std::uint32_t>(text.size());
  for (const Payload& p : payloads) {
    SCOPED_TRACE(p.name);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(p.bytes.data()), p.bytes.size());
    const auto length = static_cast<std::uint32_t>(p.bytes.size());
    for (const std::uint32_t claim : {size, size - 1, size + 1, 0u}) {
      for (const std::size_t window : testing::WindowSizes) {
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{65536}}) {
          for (const std::uint32_t compressed : {length, length / 2, length + 1000}) {
            SCOPED_TRACE(std::to_string(claim) + " claimed, window " + std::to_string(window) + ", chunk " +
                         std::to_string(chunk) + ", compressed size " + std::to_string(compressed));
            EXPECT_TRUE(fuzz::inflationAgrees(bytes, claim, compressed, window, chunk));
          }
        }
      }
    }
    // The reference itself, at the true size: uncompress is what is matched.
    std::string out(size, '\0');
    uLongf produced = size;
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &produced, bytes.data(), length) == Z_OK,
              p.passesAtTheTrueSize);
  }
}

#if !defined(_WIN32)
TEST(ContainerReaderPipe, ReadsFromAPipe) {
  const std::string container = containerOf(Document);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], container.data(), container.size()), static_cast<ssize_t>(container.size()));
  close(fds[1]);
  std::FILE* file = fdopen(fds[0], "rb");
  auto document = readContainerPayload(file);
  ASSERT_TRUE(document);
  EXPECT_EQ(inflateAll(*document), Document);
  std::fclose(file);
}
#endif

}  // namespace
}  // namespace objtable
