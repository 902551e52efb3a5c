// Hostile input against the built executable: whatever the bytes, the tool
// ends with 0 and the table, or 255 and one of its messages, never a signal,
// never a word on standard error.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "container_builder.h"
#include "expected_output.h"
#include "process_runner.h"

namespace objtable {
namespace {

using testing::containerOf;
using testing::containerWithPayload;
using testing::HeaderFields;
using testing::ProcessResult;
using testing::TempDir;

const std::string& Header = testing::HeaderLine;

// True when tail is a suffix of s. The size test comes first, so the subtraction never wraps when
// s is shorter than tail, and an empty tail always matches.
bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// One case: the only outcomes the tool may have.
void expectOrderly(const ProcessResult& r, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.err, "");
  // A zero status needs output that begins with the header line and has no trailing newline,
  // because each row is written with its newline in front of it.
  if (r.exitStatus == 0) {
    EXPECT_EQ(r.out.compare(0, Header.size(), Header), 0) << r.out.substr(0, 200);
    EXPECT_FALSE(endsWith(r.out, "\n"));
  } else {
    // Every failure must exit with 255, and its output must end in the rejection message or begin
    // with the open failure. "Need a filename" never counts here, because these runs always pass a
    // path.
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_TRUE(endsWith(r.out, testing::Rejection) || r.out.starts_with("Could not open file "))
        << r.out.substr(0, 200);
  }
}

// Runs many inputs through one scratch file.
class Runner {
 public:
  // Each call rewrites the same case.qzf in the runner's one directory, so each input replaces the
  // one before it and runs must not overlap.
  ProcessResult run(const std::string& bytes) { return testing::runObjtable({dir_.write("case.qzf", bytes)}); }
  void expectOrderlyOn(const std::string& bytes, const std::string& what) { expectOrderly(run(bytes), what); }

 private:
  TempDir dir_;
};

// Both files are read from the source tree. The XML is rewrapped with containerOf, so damage to it
// reaches the reader inside a sound stream.
std::string sample() { return testing::readFile(OBJTABLE_SOURCE_DIR "/examples/sample.qzf"); }
std::string sampleDocument() { return testing::readFile(OBJTABLE_SOURCE_DIR "/examples/sample.xml"); }

TEST(HostileInput, EveryPrefixOfTheSample) {
  const std::string whole = sample();
  Runner runner;
  // Lengths run from 0 up to the full size, so the empty file and the whole sample are both tried:
  // size + 1 runs, and only the last may exit with 0.
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    const auto result = runner.run(whole.substr(0, length));
    expectOrderly(result, "prefix of " + std::to_string(length));
    if (length < whole.size()) {
      EXPECT_NE(result.exitStatus, 0) << length;  // a cut file never passes
    }
  }
}

TEST(HostileInput, EverySingleByteChangeOfTheHeader) {
  const std::string whole = sample();
  Runner runner;
  // The first 52 bytes, the span the payload flips below never touch. XOR with 0x01, 0x80 and 0xFF
  // gives each byte three values, none equal to its own.
  for (std::size_t at = 0; at < 52; ++at) {
    for (const unsigned change : {0x01u, 0x80u, 0xFFu}) {
      std::string damaged = whole;
      damaged[at] = static_cast<char>(static_cast<unsigned char>(damaged[at]) ^ change);
      const auto result = runner.run(damaged);
      expectOrderly(result, "byte " + std::to_string(at) + " ^ " + std::to_string(change));
      // Only the three uninterpreted fields, the section length's slack and
      // a larger inflated size may change without a rejection.
      const bool free =
          (at >= 4 && at < 8) || (at >= 28 && at < 32) || at >= 48 || (at >= 36 && at < 40) || (at >= 44 && at < 48);
      // The free bytes are 4–7, 28–31, 36–39 and 44–51. For example, a change at byte 30 may pass,
      // while a change at byte 32 must exit with 255.
      if (!free) {
        EXPECT_EQ(result.exitStatus, 255) << at;
      }
    }
  }
}

TEST(HostileInput, RandomDamageToPayloadAndDocument) {
  const std::string whole = sample();
  const std::string document = sampleDocument();
  // A fixed seed makes every run damage the same 300 inputs, so a failure can be replayed.
  std::mt19937 random(20261215);
  Runner runner;
  for (int i = 0; i < 150; ++i) {
    std::string damaged = whole;
    // Each round flips between 1 and 4 single bits, each chosen by 1u << (random() % 8).
    for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips) {
      // Offsets start at 52, so the header stays intact and only the payload can break; this needs
      // the sample to be longer than 52 bytes.
      damaged[52 + random() % (whole.size() - 52)] ^= static_cast<char>(1u << (random() % 8));
    }
    runner.expectOrderlyOn(damaged, "payload flips, round " + std::to_string(i));
  }
  for (int i = 0; i < 150; ++i) {
    std::string damaged = document;
    for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips) {
      damaged[random() % document.size()] ^= static_cast<char>(1u << (random() % 8));
    }
    // containerOf compresses the damaged text afresh, so the stream is sound and only the document
    // reader meets the damage.
    runner.expectOrderlyOn(containerOf(damaged), "document flips, round " + std::to_string(i));
  }
}

TEST(HostileInput, SizeClaims) {
  const std::string document = sampleDocument();
  const std::string payload = testing::compressBytes(document);
  Runner runner;
  // Each of the three fields takes, in turn and alone, 0 or the largest 32-bit value. Only an
  // orderly end is required, not any particular status.
  for (const std::uint32_t claim : {0u, 0xFFFFFFFFu}) {
    HeaderFields section, compressed, inflated;
    section.sectionLength = claim;
    compressed.compressedSize = claim;
    inflated.inflatedSize = claim;
    const auto size = static_cast<std::uint32_t>(document.size());
    runner.expectOrderlyOn(containerWithPayload(payload, size, section), "section length " + std::to_string(claim));
    runner.expectOrderlyOn(containerWithPayload(payload, size, compressed), "compressed size " + std::to_string(claim));
    runner.expectOrderlyOn(containerWithPayload(payload, size, inflated), "inflated size " + std::to_string(claim));
  }
  // The largest claims that pass the header checks still answer with the table.
  HeaderFields largest;
  largest.sectionLength = 0xFFFFFFFF;
  largest.compressedSize = 0xFFFFFFF3;
  largest.inflatedSize = 0xFFFFFFFF;
  const auto result = runner.run(containerWithPayload(payload, 0, largest));
  expectOrderly(result, "largest claims");
  // Unlike the claims above, these must pass outright.
  EXPECT_EQ(result.exitStatus, 0);
}

TEST(HostileInput, DeepNestingAndLongTokens) {
  Runner runner;
  std::string deep = "<?xml version=\"1.0\" encoding=\"utf-8\"?><a><b><c></c><d><e>";
  // A million unclosed elements, then the same text with a million closings added. A signal such
  // as a stack overflow would fail expectOrderly.
  for (int i = 0; i < 1'000'000; ++i) deep += "<n>";
  runner.expectOrderlyOn(containerOf(deep), "a million open elements");
  for (int i = 0; i < 1'000'000; ++i) deep += "</n>";
  runner.expectOrderlyOn(containerOf(deep), "a million nested elements");

  // Two lengths one apart. Each token is tried as an element name, an attribute name, an attribute
  // value, text, and a declaration name and value, with only an orderly end required of either
  // length.
  for (const std::size_t length : {std::size_t{4096}, std::size_t{4097}}) {
    const std::string token(length, 'k');
    const std::string objects[] = {
        "<" + token + "></" + token + ">",
        "<O " + token + "=\"v\"></O>",
        "<O a=\"" + token + "\"></O>",
        "<O><T>" + token + "</T></O>",
    };
    for (const std::string& object : objects) {
      runner.expectOrderlyOn(containerOf(testing::documentWith(object)), "token of " + std::to_string(length));
    }
    runner.expectOrderlyOn(containerOf("<?xml " + token + "=\"1\"?>"), "declaration name");
    runner.expectOrderlyOn(containerOf("<?xml a=\"" + token + "\"?>"), "declaration value");
  }
}

TEST(HostileInput, FilesThatAreNotContainers) {
  const TempDir dir;
  // These paths are passed directly rather than through Runner. /dev/zero never ends, so the tool
  // must stop reading it on its own and still end orderly.
  expectOrderly(testing::runObjtable({dir.path().string()}), "a directory");
  expectOrderly(testing::runObjtable({dir.write("empty", "")}), "an empty file");
  expectOrderly(testing::runObjtable({"/dev/null"}), "/dev/null");
  expectOrderly(testing::runObjtable({"/dev/zero"}), "/dev/zero");
  expectOrderly(testing::runObjtable({dir.write("text", "just some text, not a container\n")}), "a text file");
}

}  // namespace
}  // namespace objtable
