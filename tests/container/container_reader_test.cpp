#include "container/container.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <optional>
#include <string>

#include "container_builder.h"
#include "process.h"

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

// The reader is given a handle; it must work the same on a regular file and
// on a stream whose length it cannot know in advance.
enum class Handle { RegularFile, MemoryStream };

std::optional<DocumentText> readThrough(Handle handle, const std::string& bytes) {
  testing::TempDir dir;
  std::FILE* file = handle == Handle::RegularFile
                        ? std::fopen(dir.write("c.bin", bytes).c_str(), "rb")
                        : fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
  if (bytes.empty() && handle == Handle::MemoryStream) file = std::fopen("/dev/null", "rb");
  EXPECT_NE(file, nullptr);
  auto document = readContainerPayload(file);
  std::fclose(file);
  return document;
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
       withPayload(Payload, [](auto& f) { f.sectionLength = 11; f.compressedSize = 0; }), false},
      {"compressed size near 4 GiB does not wrap the sum",
       withPayload(Payload, [](auto& f) { f.sectionLength = 5; f.compressedSize = 0xFFFFFFFA; }), false},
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
      {"inflated size larger", withPayload(Payload, [](auto& f) { f.inflatedSize = DocumentSize + 1000; }), true},
      {"inflated size 4 GiB", withPayload(Payload, [](auto& f) { f.inflatedSize = 0xFFFFFFFF; }), true},
      // The payload and what follows it.
      {"bytes after the payload", containerOf(Document) + "trailing garbage", true},
      {"bytes after the stream inside the payload", withPayload(Payload + "junk inside the section"), true},
      {"raw deflate payload", withPayload(compressBytes(Document, -1, -15)), false},
      {"gzip payload", withPayload(compressBytes(Document, -1, 31)), false},
      {"payload cut short", containerOf(Document).substr(0, 52 + Payload.size() - 3), false},
      {"no payload at all", containerOf(Document).substr(0, 52), false},
      {"corrupt payload", withPayload(std::string(Payload).replace(Payload.size() / 2, 4, "\xFF\x00\xFF\x00", 4)), false},
      {"compressed size beyond the file, stream complete",
       withPayload(Payload, [](auto& f) { f.compressedSize = PayloadSize + 500; f.sectionLength = 0xFFFFFFFF; }), true},
      {"largest compressed size a section can cover, stream complete",
       withPayload(Payload, [](auto& f) { f.compressedSize = 0xFFFFFFF3; f.sectionLength = 0xFFFFFFFF; }), true},
      {"compressed size 4 GiB needs more section than 32 bits hold",
       withPayload(Payload, [](auto& f) { f.compressedSize = 0xFFFFFFFF; f.sectionLength = 0xFFFFFFFF; }), false},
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
    const auto document = readThrough(GetParam(), c.container);
    ASSERT_EQ(document.has_value(), c.accepted);
    if (!c.accepted) continue;
    const std::string expected = c.container.size() == 52 + compressBytes("").size() ? "" : Document;
    EXPECT_EQ(document->text(), expected);
    // The capacity is the header's claim, the length what inflation produced.
    EXPECT_EQ(document->capacity, static_cast<std::uint32_t>(c.container[44] & 0xFF) |
                                      static_cast<std::uint32_t>(c.container[45] & 0xFF) << 8 |
                                      static_cast<std::uint32_t>(c.container[46] & 0xFF) << 16 |
                                      static_cast<std::uint32_t>(c.container[47] & 0xFF) << 24);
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
  deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary.data()), static_cast<uInt>(dictionary.size()));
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
  for (int i = 0; big.size() < (20u << 20); ++i) big += "<Object><Type>unit " + std::to_string(i) + "</Type></Object>\n";
  const auto document = readThrough(GetParam(), containerOf(big));
  ASSERT_TRUE(document);
  EXPECT_EQ(document->text(), big);
}

INSTANTIATE_TEST_SUITE_P(Handles, ContainerReader, ::testing::Values(Handle::RegularFile, Handle::MemoryStream),
                         [](const auto& info) { return info.param == Handle::RegularFile ? "RegularFile" : "MemoryStream"; });

TEST(ContainerReaderPipe, ReadsFromAPipe) {
  const std::string container = containerOf(Document);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], container.data(), container.size()), static_cast<ssize_t>(container.size()));
  close(fds[1]);
  std::FILE* file = fdopen(fds[0], "rb");
  const auto document = readContainerPayload(file);
  std::fclose(file);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->text(), Document);
}

}  // namespace
}  // namespace objtable
