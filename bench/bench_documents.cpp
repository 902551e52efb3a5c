/*
 * Builds the benchmark scenario documents as XML text. documentOf appends one Object element per
 * count after a fixed header, drawing every value from a fresh Random with the same seed, so a
 * given count and flag always produce the same bytes. The flag only renames the fourth child
 * (Health) per object. decimal formats the signed coordinates.
 */
#include "bench_documents.h"

#include <array>
#include <cstdio>

namespace objtable::bench {
namespace {

// A small fixed-seed generator, so every run builds the same files.
class Random {
 public:
  // Xorshift with shifts 13, 17 and 5: a nonzero state stays nonzero, and the seed below is
  // nonzero, so the sequence never sticks at zero.
  std::uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Result is in [0, n); n must be nonzero, since n = 0 would divide by zero.
  std::uint32_t below(std::uint32_t n) { return next() % n; }

 private:
  std::uint32_t state_ = 2463534242u;
};

constexpr std::array<const char*, 8> Types = {"Watchtower", "Frigate", "Market", "Lighthouse",
                                              "Barracks",   "Well",    "Mill",   "Wagon"};
constexpr std::array<const char*, 8> Names = {"Old Beacon", "Mérou",      "Ørsted Hall", "Fish &amp; Salt",
                                              "North gate", "Zoë's well", "Kiln",        "Straße 9"};

std::string decimal(Random& random, std::uint32_t range) {
  char text[32];
  // For range 2000, below gives 0..1999, which shifts to -1000..999; the fraction is three digits
  // from 0..999, for example "-12.045".
  const int whole = static_cast<int>(random.below(range)) - static_cast<int>(range / 2);
  std::snprintf(text, sizeof text, "%d.%03u", whole, random.below(1000));
  return text;
}

std::string documentOf(std::uint32_t objectCount, bool varied) {
  // Every value comes from this one stream in call order, so adding, removing or reordering a draw
  // changes all later values in the document.
  Random random;
  std::string doc =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<Scenario format=\"2\">\n"
      "  <Info>\n"
      "    <Title>Generated scenario</Title>\n"
      "  </Info>\n"
      "  <Objects>\n";
  // About 340 bytes per object plus the header and footer, so the appends below rarely reallocate.
  doc.reserve(static_cast<std::size_t>(objectCount) * 340 + 256);
  for (std::uint32_t i = 0; i < objectCount; ++i) {
    const std::string id = std::to_string(i + 1);
    doc += "    <Object uid=\"" + id + "\">\n";
    doc += "      <Type>" + std::string(Types[random.below(Types.size())]) + "</Type>\n";
    doc += "      <Position>\n";
    doc += "        <X>" + decimal(random, 2000) + "</X>\n";
    doc += "        <Y>" + decimal(random, 2000) + "</Y>\n";
    doc += "      </Position>\n";
    doc += "      <Orientation>" + std::to_string(random.below(360)) + "</Orientation>\n";
    // Varied: the 4th child's name, and so its end tag, differ in turn.
    const std::string health = varied ? "Health" + std::to_string(i % 61) : "Health";
    // With varied, object 0 gets Health0 and object 61 gets Health0 again, so 61 names repeat in
    // turn.
    doc += "      <" + health + ">" + std::to_string(random.below(101)) + "</" + health + ">\n";
    doc += "      <Player>" + std::to_string(random.below(8)) + "</Player>\n";
    doc += "      <Flags visible=\"" + std::string(random.below(2) ? "true" : "false") + "\" layer=\"" +
           std::to_string(random.below(4)) + "\" locked=\"false\"></Flags>\n";
    doc += "      <Name>" + std::string(Names[random.below(Names.size())]) + " " + id + "</Name>\n";
    // About one object in ten gets an extra eighth child.
    if (random.below(10) == 0) doc += "      <Note>spawned late</Note>\n";
    doc += "    </Object>\n";
  }
  doc += "  </Objects>\n</Scenario>\n";
  return doc;
}

}  // namespace

std::string realisticDocument(std::uint32_t objectCount) { return documentOf(objectCount, false); }
std::string variedDocument(std::uint32_t objectCount) { return documentOf(objectCount, true); }

}  // namespace objtable::bench
