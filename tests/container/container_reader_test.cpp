/*
 * Tests the container reader, which checks a 52-byte header of fields and then inflates the zlib
 * payload that follows it. Each case is built by the builder helpers with one field or payload
 * byte changed from a valid container. It is read through a regular file, a memory stream or bytes
 * in memory, at every window size, and its verdict is compared as a string naming the header check
 * or stream fault. Further tests match the streaming inflater against zlib's uncompress over every
 * header byte pair, trailer cut and flip, claimed size, window and input chunk size. A last test
 * reads from a pipe.
 */
#include "container/container.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "container_builder.h"
#include "inflation_check.h"
#include "process_runner.h"
#include "window_sizes.h"

namespace objtable {
namespace {

using testing::compressBytes;
using testing::containerOf;
using testing::containerWithPayload;
using testing::HeaderFields;

// Header size fields are 32-bit, so the document and its default zlib stream are measured once
// here as 32-bit values.
const std::string Document = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Scenario>hello, container</Scenario>\n";
// Built at static initialisation; tests that alter payload bytes copy it first and never change it
// in place.
const std::string Payload = compressBytes(Document);
const auto DocumentSize = static_cast<std::uint32_t>(Document.size());
const auto PayloadSize = static_cast<std::uint32_t>(Payload.size());

// Starts from the builder's default fields, so each case differs from a valid container only in
// the field its lambda sets.
HeaderFields with(const std::function<void(HeaderFields&)>& change) {
  HeaderFields fields;
  change(fields);
  return fields;
}

// The change is optional; the guard avoids calling an empty std::function, which would throw.
std::string withPayload(const std::string& payload, const std::function<void(HeaderFields&)>& change = {}) {
  HeaderFields fields;
  if (change) change(fields);
  return containerWithPayload(payload, DocumentSize, fields);
}

using testing::inflateAll;

// The reader is given a handle; it must work the same on a regular file, on
// a stream whose length it cannot know in advance, and on bytes in memory.
enum class Handle { RegularFile, MemoryStream, Bytes };

// What a read gave: the text, or which check or stream fault rejected it.
struct Verdict {
  // Set only when both the header checks and the whole inflation succeed.
  std::optional<std::string> text;
  std::string rejection;  // "header: <check>" or "stream: <fault>"
};

// Header checks come first, so a container with a bad header and a bad stream reports only the
// header. Otherwise the whole document is inflated and the fault out-parameter names why it
// stopped.
Verdict verdictOf(ContainerRead read) {
  if (!read.document) return {std::nullopt, "header: " + std::string(describe(read.failed))};
  StreamFault fault{};
  auto text = inflateAll(*read.document, &fault);
  if (!text) return {std::nullopt, "stream: " + std::string(describe(fault))};
  return {text, ""};
}

// The bytes path goes straight to the span overload; the two others put the same bytes behind a
// FILE handle.
Verdict readThrough(Handle handle, const std::string& bytes, std::size_t window = DocumentText::DefaultWindowSize) {
  if (handle == Handle::Bytes) {
    return verdictOf(
        readContainer(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), window));
  }
  testing::TempDir dir;
  // The memory stream stands for input whose length cannot be learnt up front, unlike the file
  // written to the temporary directory.
  std::FILE* file =
      handle == Handle::RegularFile ? std::fopen(dir.write("c.bin", bytes).c_str(), "rb") : testing::streamOf(bytes);
  EXPECT_NE(file, nullptr);
  // The whole inflation runs inside verdictOf, so it finishes before the handle is closed and
  // before the temporary directory goes away.
  Verdict verdict = verdictOf(readContainer(file, window));
  std::fclose(file);
  return verdict;
}

// These build rejections with the same prefixes verdictOf uses, so an expected and an actual
// verdict compare as plain strings.
std::string header(HeaderCheck check) { return "header: " + std::string(describe(check)); }
std::string inflation(StreamFault fault) { return "stream: " + std::string(describe(fault)); }
// Matches the rejection of an accepted verdict; the parameterized test uses empty() on it to tell
// acceptance apart.
const std::string Accepted;

// One named container and the verdict it must get.
struct Case {
  const char* name;
  std::string container;
  std::string rejection;  // Accepted, or which check or fault rejects it
};

// Cases run through the header blocks in order, then the section length, the uninterpreted fields,
// the inflated size and the payload faults.
std::vector<Case> headerCases() {
  return {
      {"valid", containerOf(Document), Accepted},
      // First block.
      {"first magic lower case", containerOf(Document, with([](auto& f) { f.firstMagic = "QZf"; })),
       header(HeaderCheck::FirstMagic)},
      {"first magic other", containerOf(Document, with([](auto& f) { f.firstMagic = "XZF"; })),
       header(HeaderCheck::FirstMagic)},
      {"first version 1", containerOf(Document, with([](auto& f) { f.firstVersion = 1; })),
       header(HeaderCheck::FirstVersion)},
      {"first version 3", containerOf(Document, with([](auto& f) { f.firstVersion = 3; })),
       header(HeaderCheck::FirstVersion)},
      // Second block.
      {"second magic", containerOf(Document, with([](auto& f) { f.secondMagic = "QZh"; })),
       header(HeaderCheck::SecondMagic)},
      {"second version 1", containerOf(Document, with([](auto& f) { f.secondVersion = 1; })),
       header(HeaderCheck::SecondVersion)},
      {"second version 3", containerOf(Document, with([](auto& f) { f.secondVersion = 3; })),
       header(HeaderCheck::SecondVersion)},
      {"first value 7", containerOf(Document, with([](auto& f) { f.secondValues[0] = 7; })),
       header(HeaderCheck::SecondBlockFirstValue)},
      {"first value 8 in high byte", containerOf(Document, with([](auto& f) { f.secondValues[0] = 8u << 24; })),
       header(HeaderCheck::SecondBlockFirstValue)},
      {"second value 2", containerOf(Document, with([](auto& f) { f.secondValues[1] = 2; })),
       header(HeaderCheck::SecondBlockSecondValue)},
      {"third value 0", containerOf(Document, with([](auto& f) { f.secondValues[2] = 0; })),
       header(HeaderCheck::SecondBlockThirdValue)},
      // Third block: only the case of the last letter differs from the first magic.
      {"third magic upper F", containerOf(Document, with([](auto& f) { f.thirdMagic = "QZF"; })),
       header(HeaderCheck::ThirdMagic)},
      {"third version 1", containerOf(Document, with([](auto& f) { f.thirdVersion = 1; })),
       header(HeaderCheck::ThirdVersion)},
      {"third version 3", containerOf(Document, with([](auto& f) { f.thirdVersion = 3; })),
       header(HeaderCheck::ThirdVersion)},
      {"format magic off by one", containerOf(Document, with([](auto& f) { f.formatMagic = 0x0637F2BC; })),
       header(HeaderCheck::FormatMagic)},
      {"format magic byte-swapped", containerOf(Document, with([](auto& f) { f.formatMagic = 0xBDF23706; })),
       header(HeaderCheck::FormatMagic)},
      // Section length against compressed size + 12.
      {"section length exact", withPayload(Payload, [](auto& f) { f.sectionLength = PayloadSize + 12; }), Accepted},
      {"section length larger", withPayload(Payload, [](auto& f) { f.sectionLength = PayloadSize + 1000; }), Accepted},
      {"section length maximal", withPayload(Payload, [](auto& f) { f.sectionLength = 0xFFFFFFFF; }), Accepted},
      {"section length one short", withPayload(Payload, [](auto& f) { f.sectionLength = PayloadSize + 11; }),
       header(HeaderCheck::SectionLength)},
      {"section length 5", withPayload(Payload, [](auto& f) { f.sectionLength = 5; }),
       header(HeaderCheck::SectionLength)},
      {"section length 0", withPayload(Payload, [](auto& f) { f.sectionLength = 0; }),
       header(HeaderCheck::SectionLength)},
      // Below 12 the length cannot cover the sizes: a check that subtracted
      // 12 from it would wrap around and pass this sound stream.
      {"section length 11 does not wrap", withPayload(Payload, [](auto& f) { f.sectionLength = 11; }),
       header(HeaderCheck::SectionLength)},
      // The sum wraps to 4 in 32 bits; the stream ends within the file, so
      // only the check can reject it.
      {"compressed size near 4 GiB does not wrap the sum",
       withPayload(Payload,
                   [](auto& f) {
                     // The section length is already the maximum, so only a sum done in more than
                     // 32 bits rejects this.
                     f.sectionLength = 0xFFFFFFFF;
                     // 0xFFFFFFF8 + 12 needs 0x100000004, which exceeds even a maximal section
                     // length.
                     f.compressedSize = 0xFFFFFFF8;
                   }),
       header(HeaderCheck::SectionLength)},
      // The fields nothing reads.
      {"uninterpreted fields arbitrary", containerOf(Document, with([](auto& f) {
                                                       // Arbitrary values here must not change the verdict.
                                                       f.firstUninterpreted = 0xDEADBEEF;
                                                       f.thirdUninterpreted = 0xFFFFFFFF;
                                                       f.lastUninterpreted = 0x12345678;
                                                     })),
       Accepted},
      // Inflated size as capacity.
      {"inflated size exact", withPayload(Payload, [](auto& f) { f.inflatedSize = DocumentSize; }), Accepted},
      {"inflated size one short", withPayload(Payload, [](auto& f) { f.inflatedSize = DocumentSize - 1; }),
       inflation(StreamFault::LargerThanClaimed)},
      {"inflated size 0", withPayload(Payload, [](auto& f) { f.inflatedSize = 0; }),
       inflation(StreamFault::LargerThanClaimed)},
      {"inflated size 1", withPayload(Payload, [](auto& f) { f.inflatedSize = 1; }),
       inflation(StreamFault::LargerThanClaimed)},
      {"inflated size larger", withPayload(Payload, [](auto& f) { f.inflatedSize = DocumentSize + 1000; }), Accepted},
      {"inflated size 4 GiB", withPayload(Payload, [](auto& f) { f.inflatedSize = 0xFFFFFFFF; }), Accepted},
      // The payload and what follows it.
      {"bytes after the payload", containerOf(Document) + "trailing garbage", Accepted},
      {"bytes after the stream inside the payload", withPayload(Payload + "junk inside the section"), Accepted},
      {"raw deflate payload", withPayload(compressBytes(Document, -1, -15)), inflation(StreamFault::Corrupt)},
      {"gzip payload", withPayload(compressBytes(Document, -1, 31)), inflation(StreamFault::Corrupt)},
      {"payload cut short", containerOf(Document).substr(0, 52 + Payload.size() - 3), inflation(StreamFault::CutShort)},
      {"no payload at all", containerOf(Document).substr(0, 52), inflation(StreamFault::CutShort)},
      {"corrupt payload", withPayload(std::string(Payload).replace(Payload.size() / 2, 4, "\xFF\x00\xFF\x00", 4)),
       inflation(StreamFault::Corrupt)},
      {"compressed size beyond the file, stream complete",
       withPayload(Payload,
                   [](auto& f) {
                     // The reader stops at the stream's end, so a size reaching 500 bytes past the
                     // file is accepted; the maximal section length keeps the length check out of
                     // the way.
                     f.compressedSize = PayloadSize + 500;
                     f.sectionLength = 0xFFFFFFFF;
                   }),
       Accepted},
      {"largest compressed size a section can cover, stream complete",
       withPayload(Payload,
                   [](auto& f) {
                     // 0xFFFFFFF3 + 12 is exactly 0xFFFFFFFF, the largest compressed size the
                     // section length check lets through.
                     f.compressedSize = 0xFFFFFFF3;
                     f.sectionLength = 0xFFFFFFFF;
                   }),
       Accepted},
      {"compressed size 4 GiB needs more section than 32 bits hold",
       withPayload(Payload,
                   [](auto& f) {
                     // 0xFFFFFFFF + 12 is 0x10000000B, past the maximal section length by 12.
                     f.compressedSize = 0xFFFFFFFF;
                     f.sectionLength = 0xFFFFFFFF;
                   }),
       header(HeaderCheck::SectionLength)},
      {"compressed size short of the stream", withPayload(Payload, [](auto& f) { f.compressedSize = PayloadSize - 1; }),
       inflation(StreamFault::CutShort)},
      {"compressed size 0", withPayload(Payload, [](auto& f) { f.compressedSize = 0; }),
       inflation(StreamFault::CutShort)},
      {"checksum wrong", withPayload(Payload.substr(0, Payload.size() - 1) + static_cast<char>(Payload.back() ^ 1)),
       inflation(StreamFault::ChecksumFailed)},
      {"empty document", containerOf(""), Accepted},
  };
}

// Each test runs once per handle kind.
class ContainerReader : public ::testing::TestWithParam<Handle> {};

// Every case runs at every window size; only accepted cases go on to compare text.
TEST_P(ContainerReader, ChecksEachFieldAndInflates) {
  for (const Case& c : headerCases()) {
    SCOPED_TRACE(c.name);
    for (const std::size_t window : testing::WindowSizes) {
      SCOPED_TRACE(window);
      const Verdict verdict = readThrough(GetParam(), c.container, window);
      ASSERT_EQ(verdict.rejection, c.rejection);
      if (!c.rejection.empty()) continue;
      // The text is what inflation produced, whatever larger size was claimed.
      const std::string expected = c.container.size() == 52 + compressBytes("").size() ? "" : Document;
      EXPECT_EQ(verdict.text, expected);
    }
  }
}

// A field the file did not supply fails its check: the first check whose
// field ends past the cut rejects the header.
TEST_P(ContainerReader, RejectsEveryTruncatedHeader) {
  // Each entry is the offset where a field ends and the check that reads it.
  const std::string container = containerOf(Document);
  const std::pair<std::size_t, HeaderCheck> fieldEnds[] = {
      {3, HeaderCheck::FirstMagic},
      {4, HeaderCheck::FirstVersion},
      {11, HeaderCheck::SecondMagic},
      {12, HeaderCheck::SecondVersion},
      {16, HeaderCheck::SecondBlockFirstValue},
      {20, HeaderCheck::SecondBlockSecondValue},
      {24, HeaderCheck::SecondBlockThirdValue},
      {27, HeaderCheck::ThirdMagic},
      {28, HeaderCheck::ThirdVersion},
      {36, HeaderCheck::FormatMagic},
      {44, HeaderCheck::SectionLength},  // it is checked against the compressed size at 40
      {52, HeaderCheck::HeaderCutShort},
  };
  // Every length below 52 is under the last entry's 52, so find_if always finds an entry. For
  // example, length 30 finds 36 first, giving FormatMagic; length 11 finds 12, since the second
  // magic ends at 11 and is whole.
  for (std::size_t length = 0; length < 52; ++length) {
    SCOPED_TRACE(length);
    const auto firstMissing =
        std::find_if(std::begin(fieldEnds), std::end(fieldEnds), [&](const auto& f) { return f.first > length; });
    EXPECT_EQ(readThrough(GetParam(), container.substr(0, length)).rejection, header(firstMissing->second));
  }
  // A complete header with no payload passes every header check, and the stream then fails as cut
  // short.
  EXPECT_EQ(readThrough(GetParam(), container.substr(0, 52)).rejection, inflation(StreamFault::CutShort));
}

// zlib sets the header's preset-dictionary flag when deflateSetDictionary is used, and the reader
// must reject such a stream.
TEST_P(ContainerReader, RejectsAStreamThatNeedsAPresetDictionary) {
  z_stream stream{};
  ASSERT_EQ(deflateInit(&stream, Z_DEFAULT_COMPRESSION), Z_OK);
  const std::string dictionary = "<Scenario></Scenario>";
  deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary.data()),
                       static_cast<uInt>(dictionary.size()));
  // 1024 bytes is enough for this small document in one call; the assertion that Z_FINISH reaches
  // Z_STREAM_END confirms the stream is whole.
  std::string out(1024, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Document.data()));
  stream.avail_in = DocumentSize;
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  // Trims the buffer to the bytes deflate produced.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  EXPECT_EQ(readThrough(GetParam(), withPayload(out)).rejection, inflation(StreamFault::PresetDictionary));
}

// A document of at least 20 MiB, run through a window one past 4096 and through the default
// window.
TEST_P(ContainerReader, InflatesALargeDocument) {
  std::string big;
  for (int i = 0; big.size() < (20u << 20); ++i)
    big += "<Object><Type>unit " + std::to_string(i) + "</Type></Object>\n";
  for (const std::size_t window : {std::size_t{4097}, DocumentText::DefaultWindowSize}) {
    EXPECT_EQ(readThrough(GetParam(), containerOf(big), window).text, big);
  }
}

// Gives each instance a readable name. The Bytes case breaks out of the switch to the return after
// it, so every path returns a name.
INSTANTIATE_TEST_SUITE_P(Handles, ContainerReader,
                         ::testing::Values(Handle::RegularFile, Handle::MemoryStream, Handle::Bytes),
                         [](const auto& info) {
                           switch (info.param) {
                             case Handle::RegularFile:
                               return "RegularFile";
                             case Handle::MemoryStream:
                               return "MemoryStream";
                             case Handle::Bytes:
                               break;
                           }
                           return "Bytes";
                         });

// The streaming inflater against zlib's one-shot uncompress: the same
// verdict and the same bytes for every kind of block and flush point, every
// claim around the true size, windows and input chunks of every size, and
// compressed sizes short of the payload and beyond the file.
TEST(Inflation, SameVerdictAsUncompress) {
  // Repeated objects until at least 3000 bytes, enough for several flush points at every 100
  // bytes.
  std::string text;
  for (int i = 0; text.size() < 3000; ++i) text += "<Object><Type>unit " + std::to_string(i) + "</Type></Object>\n";
  // Starts from default StreamOptions and applies one change, like with() does for header fields.
  const auto compressed = [&](auto change) {
    testing::StreamOptions options;
    change(options);
    return testing::compressStream(text, options);
  };
  const std::string dynamic = compressed([](auto&) {});
  // Inside this test the name Payload means this struct and hides the file's Payload string.
  struct Payload {
    const char* name;
    std::string bytes;
    bool passesAtTheTrueSize;
  };
  // The flag tells whether uncompress itself accepts the bytes at the true size; the check after
  // the loops confirms each one.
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
  // The true length of the text, from which each claim is derived.
  const auto size = static_cast<std::uint32_t>(text.size());
  for (const Payload& p : payloads) {
    SCOPED_TRACE(p.name);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(p.bytes.data()), p.bytes.size());
    const auto length = static_cast<std::uint32_t>(p.bytes.size());
    // Claims at, one below, one above the true size and zero. Each is crossed with every window,
    // chunks of 1, 7 and 65536 bytes, and compressed sizes at, half and 1000 past the payload's
    // length.
    for (const std::uint32_t claim : {size, size - 1, size + 1, 0u}) {
      for (const std::size_t window : testing::WindowSizes) {
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{65536}}) {
          for (const std::uint32_t compressed : {length, length / 2, length + 1000}) {
            SCOPED_TRACE(std::to_string(claim) + " claimed, window " + std::to_string(window) + ", chunk " +
                         std::to_string(chunk) + ", compressed size " + std::to_string(compressed));
            // Each combination must give the same verdict and bytes as uncompress.
            EXPECT_TRUE(testing::inflationAgrees(bytes, claim, compressed, window, chunk));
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

// Views a string's bytes as the span the inflater takes.
std::span<const std::uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The stream's verdict as the tool's own callers see it.
std::string rejectionOf(const std::string& payload) {
  return readThrough(Handle::Bytes, withPayload(payload)).rejection;
}

// Each payload against uncompress through the ways a header or trailer byte
// can reach the inflater: alone in a chunk of input, at a window's edge,
// with a claim at, below and around the true size.
void expectSameAsUncompress(const std::string& payload, std::uint32_t size) {
  // For a zero-byte document the below claim is 1, since size - 1 would wrap to 0xFFFFFFFF.
  const auto length = static_cast<std::uint32_t>(payload.size());
  for (const std::uint32_t claim : {size, size == 0 ? 1 : size - 1, size + 1, 0u}) {
    // Windows of 1 and 64 bytes and chunks of 1 and 2 put header and trailer bytes at edges and
    // alone in a piece of input.
    for (const std::size_t window : {std::size_t{1}, std::size_t{64}, DocumentText::DefaultWindowSize}) {
      for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{65536}}) {
        EXPECT_TRUE(testing::inflationAgrees(bytesOf(payload), claim, length, window, chunk))
            << claim << " claimed, window " << window << ", chunk " << chunk;
      }
    }
  }
}

// The two header bytes with their check bits set right for the rest.
std::string withHeader(const std::string& payload, unsigned cmf, unsigned flg) {
  // The low five FLG bits are cleared and refilled so CMF * 256 + FLG is a multiple of 31. For
  // example, CMF 0x78 and FLG 0x80 give 30848, which is 3 past a multiple; 28 is added, giving FLG
  // 0x9C and 30876. The outer % 31 turns a remainder of 0 into 0, not 31.
  flg &= ~31u;
  flg |= (31 - (cmf * 256 + flg) % 31) % 31;
  std::string changed = payload;
  changed[0] = static_cast<char>(cmf);
  changed[1] = static_cast<char>(flg);
  return changed;
}

// Every pair of header bytes before a sound stream: the same verdict as
// uncompress (the bytes in memory, in one piece).
TEST(InflationHeader, EveryPairOfBytesAsUncompress) {
  // One copy of the stream; only its first two bytes are overwritten on each pass.
  std::string payload = Payload;
  const std::uint32_t length = PayloadSize;
  for (unsigned cmf = 0; cmf < 256; ++cmf) {
    for (unsigned flg = 0; flg < 256; ++flg) {
      payload[0] = static_cast<char>(cmf);
      payload[1] = static_cast<char>(flg);
      const auto expected = testing::uncompressed(bytesOf(payload), DocumentSize);
      // Compressed size is the payload's length and the claim the true document size.
      DocumentText document = inflatingDocument(bytesOf(payload), length, DocumentSize);
      ASSERT_EQ(inflateAll(document), expected) << "header " << cmf << ", " << flg;
    }
  }
}

// The header's fields one at a time, with the fault each gives.
TEST(InflationHeader, EachFieldAsUncompress) {
  // Going through unsigned char keeps a byte above 127 from turning into a negative value.
  const unsigned cmf = static_cast<unsigned char>(Payload[0]);
  const unsigned flg = static_cast<unsigned char>(Payload[1]);
  // Method 8 with each window field from 0 to 15; only values up to 7 are accepted.
  for (unsigned window = 0; window < 16; ++window) {
    SCOPED_TRACE("CINFO " + std::to_string(window));
    const std::string payload = withHeader(Payload, window << 4 | 8, flg);
    expectSameAsUncompress(payload, DocumentSize);
    EXPECT_EQ(rejectionOf(payload), window <= 7 ? Accepted : inflation(StreamFault::Corrupt));
  }
  // The window field is kept and only method 8 is accepted.
  for (unsigned method = 0; method < 16; ++method) {
    SCOPED_TRACE("method " + std::to_string(method));
    const std::string payload = withHeader(Payload, (cmf & 0xF0) | method, flg);
    expectSameAsUncompress(payload, DocumentSize);
    EXPECT_EQ(rejectionOf(payload), method == 8 ? Accepted : inflation(StreamFault::Corrupt));
  }
  // FLEVEL sits in the top two bits of FLG and withHeader refixes the check bits, so any of the
  // four levels is accepted.
  for (unsigned level = 0; level < 4; ++level) {
    SCOPED_TRACE("FLEVEL " + std::to_string(level));
    const std::string payload = withHeader(Payload, cmf, level << 6);
    expectSameAsUncompress(payload, DocumentSize);
    EXPECT_EQ(rejectionOf(payload), Accepted);
  }
  // None of these offsets is a multiple of 31, so each breaks the header check left in place here.
  for (const int off : {-1, 1, 2, 30}) {
    SCOPED_TRACE("check bits off by " + std::to_string(off));
    std::string payload = Payload;
    payload[1] = static_cast<char>(flg + off);
    expectSameAsUncompress(payload, DocumentSize);
    EXPECT_EQ(rejectionOf(payload), inflation(StreamFault::Corrupt));
  }
  // A preset dictionary is asked for once its 4-byte identifier is there.
  const std::string dictionary = withHeader(Payload, cmf, flg | 0x20);
  // Two header bytes and the 4-byte identifier make six. A prefix of five is cut short, and from
  // six on the dictionary is asked for.
  for (std::size_t length = 0; length <= dictionary.size(); ++length) {
    SCOPED_TRACE("FDICT set, " + std::to_string(length) + " bytes");
    const std::string payload = dictionary.substr(0, length);
    expectSameAsUncompress(payload, DocumentSize);
    EXPECT_EQ(rejectionOf(payload),
              length < 6 ? inflation(StreamFault::CutShort) : inflation(StreamFault::PresetDictionary));
  }
}

// The trailer: cut at every byte, every bit flipped, every value of every
// byte, bytes after it; for documents of 0, 1 and many bytes, whose claims
// of 0 and 1 reach uncompress's one-byte scratch buffer.
TEST(InflationTrailer, EveryCutAndFlipAsUncompress) {
  // Zero, one and many bytes, so claims of 0 and 1 meet uncompress's one-byte scratch buffer.
  for (const std::string& document : {std::string(), std::string("x"), Document}) {
    SCOPED_TRACE(std::to_string(document.size()) + "-byte document");
    const std::string payload = compressBytes(document);
    const auto size = static_cast<std::uint32_t>(document.size());
    // The trailer is the stream's last four bytes.
    const std::size_t trailerAt = payload.size() - 4;
    for (std::size_t length = 0; length <= payload.size(); ++length) {
      SCOPED_TRACE("cut to " + std::to_string(length));
      expectSameAsUncompress(payload.substr(0, length), size);
    }
    // Removing any of the trailer's bytes leaves the stream cut short, not failing its checksum.
    for (std::size_t cut = 1; cut <= 4; ++cut) {
      EXPECT_EQ(rejectionOf(payload.substr(0, payload.size() - cut)), inflation(StreamFault::CutShort));
    }
    for (std::size_t bit = 0; bit < 32; ++bit) {
      SCOPED_TRACE("bit " + std::to_string(bit) + " flipped");
      std::string flipped = payload;
      // Bit 13, for example, flips mask 0x20 in the trailer's second byte.
      flipped[trailerAt + bit / 8] = static_cast<char>(flipped[trailerAt + bit / 8] ^ (1 << bit % 8));
      expectSameAsUncompress(flipped, size);
      EXPECT_EQ(rejectionOf(flipped), inflation(StreamFault::ChecksumFailed));
    }
    // Every value of each trailer byte, 1024 streams per document, read from memory with the
    // compressed size equal to the stream's length.
    for (std::size_t at = trailerAt; at < payload.size(); ++at) {
      for (int value = 0; value < 256; ++value) {
        std::string changed = payload;
        changed[at] = static_cast<char>(value);
        const auto expected = testing::uncompressed(bytesOf(changed), size);
        DocumentText fromMemory = inflatingDocument(bytesOf(changed), static_cast<std::uint32_t>(changed.size()), size);
        EXPECT_EQ(inflateAll(fromMemory), expected) << "byte " << at << " as " << value;
      }
    }
    // Bytes after the trailer are not read, so they change nothing.
    expectSameAsUncompress(payload + "after the trailer", size);
    EXPECT_EQ(rejectionOf(payload + "after the trailer"), Accepted);
  }
}

#if !defined(_WIN32)
// The whole container is written before anything reads it, which relies on it fitting the pipe's
// buffer; closing the write end then gives the reader end of file after the last byte.
TEST(ContainerReaderPipe, ReadsFromAPipe) {
  const std::string container = containerOf(Document);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], container.data(), container.size()), static_cast<ssize_t>(container.size()));
  close(fds[1]);
  std::FILE* file = fdopen(fds[0], "rb");
  // The payload is read through a handle that cannot seek, and the document it gives must inflate
  // to the original text.
  auto document = readContainerPayload(file);
  ASSERT_TRUE(document);
  EXPECT_EQ(inflateAll(*document), Document);
  std::fclose(file);
}
#endif

}  // namespace
}  // namespace objtable
