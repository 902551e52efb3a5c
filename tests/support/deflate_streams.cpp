/*
 * Builds deflate streams bit by bit, each aimed at one rule or leniency of zlib's inflate, and
 * wraps each as a zlib payload labelled with the verdict the tests expect. DeflateBits packs bits
 * in deflate's order. Code derives canonical Huffman codes from a set of lengths, and the
 * fixed-code, match and dynamic-header helpers write symbols through it or through the fixed
 * tables. handBuiltStreams runs each builder into a fresh DeflateBits. wrapped then asks zlib's
 * raw inflate what the data gives, so the recorded byte count and the Adler-32 trailer come from
 * zlib itself and not from the builder.
 */
#include "deflate_streams.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

namespace objtable::testing {
namespace {

// Bits in deflate's order: values first bit lowest, Huffman codes first bit
// highest.
class DeflateBits {
 public:
  // Writes the low `count` bits of `value`, lowest first, as header fields and extra bits need
  // them; bits past the 32nd are zeros, so bits(0, 258) feeds a long run of zero bits.
  DeflateBits& bits(unsigned value, unsigned count) {
    for (unsigned i = 0; i < count; ++i) put(i < 32 ? value >> i & 1 : 0);  // zeros past the value
    return *this;
  }
  // Writes a Huffman code highest bit first: code(6, 3) puts 1, 1, 0 into the stream in that
  // order.
  DeflateBits& code(unsigned code, unsigned length) {
    for (unsigned i = length; i-- != 0;) put(code >> i & 1);
    return *this;
  }
  // Pads with zero bits to the next byte boundary, where a stored block's lengths and bytes start.
  DeflateBits& align() {
    while (used_ != 0) put(0);
    return *this;
  }
  DeflateBits& bytes(const std::string& text) {
    align();
    bytes_ += text;
    return *this;
  }
  // Bits written so far: two bytes with three bits used in the second count 2 * 8 - (8 - 3) = 11.
  std::size_t bitCount() const { return bytes_.size() * 8 - (used_ == 0 ? 0 : 8 - used_); }
  // Returns the bytes with the last one zero-padded; those padding bits are part of the stream and
  // a decoder may read them.
  std::string take() {
    align();
    return bytes_;
  }

 private:
  // Each new byte starts at zero, so only 1 bits need setting; used_ counts the bits already in
  // the last byte, and 0 means a new byte is needed.
  void put(unsigned bit) {
    if (used_ == 0) bytes_.push_back(0);
    bytes_.back() = static_cast<char>(static_cast<unsigned char>(bytes_.back()) | bit << used_);
    used_ = (used_ + 1) % 8;
  }
  std::string bytes_;
  unsigned used_ = 0;
};

// The canonical codes of a set of lengths (whatever the set's faults).
struct Code {
  std::vector<unsigned> codes;
  std::vector<std::uint8_t> lengths;
  // Assigns canonical codes as deflate defines them: codes of one length are consecutive in symbol
  // order, and each length's first code follows the shorter lengths' codes shifted left. For
  // lengths {2, 1, 3, 3}: next[1] = 0, next[2] = (0 + 1) << 1 = 2, next[3] = (2 + 1) << 1 = 6, so
  // the symbols get 10, 0, 110 and 111. Over-subscribed or incomplete sets still get codes, so the
  // tests can write streams built on them.
  explicit Code(std::vector<std::uint8_t> of) : codes(of.size()), lengths(std::move(of)) {
    unsigned count[16] = {}, next[16] = {};
    for (const auto l : lengths) ++count[l];
    // Zero-length symbols have no code and must not push back the first code of length 1.
    count[0] = 0;
    for (unsigned bits = 1, code = 0; bits < 16; ++bits) next[bits] = code = (code + count[bits - 1]) << 1;
    for (std::size_t s = 0; s < lengths.size(); ++s) {
      if (lengths[s] != 0) codes[s] = next[lengths[s]]++;
    }
  }
  // A symbol of length 0 writes no bits.
  void write(DeflateBits& w, unsigned symbol) const { w.code(codes[symbol], lengths[symbol]); }
};

// The fixed literal/length code: 0-143 in 8 bits from 0x30, 144-255 in 9 bits from 0x190, 256-279
// in 7 bits from 0, 280-287 in 8 bits from 0xC0. Symbols 286 and 287 get codes here even though no
// stream may use them, and the corrupt cases rely on that.
void fixedLitLen(DeflateBits& w, unsigned s) {
  if (s < 144) w.code(0x30 + s, 8);
  else if (s < 256) w.code(0x190 + s - 144, 9);
  else if (s < 280) w.code(s - 256, 7);
  else w.code(0xC0 + s - 280, 8);
}

// A length or distance as its symbol, extra bits and their value.
struct Coded {
  unsigned symbol, extraBits, extra;
};
// Searches down from the last base for the largest base not above `length`. Length 10 is index 7:
// symbol 264, no extra bits. Length 100 is index 22 (base 99): symbol 279, 4 extra bits of value
// 1. Length 258 meets base 258 first and takes symbol 285.
Coded lengthCoded(unsigned length) {
  static constexpr unsigned base[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static constexpr unsigned extra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  unsigned i = 28;
  while (base[i] > length) --i;
  return {257 + i, extra[i], length - base[i]};
}
// Walks the distance symbols, adding each symbol's span to the base; the first four have no extra
// bits, and after them the extra bits grow by one every two symbols. Distance 14 passes bases 1,
// 2, 3, 4, 5, 7 and 9 and lands on symbol 7 (base 13, 2 extra bits, value 1). Distance 32768 lands
// on symbol 29 (base 24577, 13 extra bits, value 8191).
Coded distanceCoded(unsigned distance) {
  unsigned i = 0, base = 1;
  for (;; ++i) {
    const unsigned extra = i < 2 ? 0 : i / 2 - 1;
    if (distance < base + (1u << extra)) return {i, extra, distance - base};
    base += 1u << extra;
  }
}

// Under the fixed codes, a distance code is simply its 5-bit symbol number.
void fixedMatch(DeflateBits& w, unsigned length, unsigned distance) {
  const Coded l = lengthCoded(length), d = distanceCoded(distance);
  fixedLitLen(w, l.symbol);
  w.bits(l.extra, l.extraBits);
  w.code(d.symbol, 5).bits(d.extra, d.extraBits);
}

// The same match through a block's own codes, in deflate's order: length code, its extra bits,
// distance code, its extra bits.
void dynamicMatch(DeflateBits& w, const Code& litLen, const Code& dist, unsigned length, unsigned distance) {
  const Coded l = lengthCoded(length), d = distanceCoded(distance);
  litLen.write(w, l.symbol);
  w.bits(l.extra, l.extraBits);
  dist.write(w, d.symbol);
  w.bits(d.extra, d.extraBits);
}

// The order in which deflate sends the code-length code's 19 lengths, so that the rarely used ones
// at the end can be left off.
constexpr unsigned CodeLengthOrder[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A dynamic block's header as given: the counts, the code-length code's
// lengths (by symbol; HCLEN the fewest that hold them unless given) and the
// code-length symbols with their extra values.
void dynamicHeader(DeflateBits& w, bool last, unsigned litLenCount, unsigned distCount,
                   const std::array<std::uint8_t, 19>& codeLengthLengths,
                   const std::vector<std::pair<unsigned, unsigned>>& lengthSymbols, unsigned codeLengthCount = 0) {
  // BFINAL, BTYPE 2 (dynamic), then HLIT and HDIST as the counts less 257 and less 1. Five bits
  // hold counts up to 288 and 32, past deflate's limits of 286 and 30, and the header cases use
  // that room.
  w.bits(last, 1).bits(2, 2).bits(litLenCount - 257, 5).bits(distCount - 1, 5);
  // With no count given, drops zero lengths from the end of the sent order, keeping at least 4,
  // the fewest HCLEN allows.
  if (codeLengthCount == 0) {
    codeLengthCount = 19;
    while (codeLengthCount > 4 && codeLengthLengths[CodeLengthOrder[codeLengthCount - 1]] == 0) --codeLengthCount;
  }
  w.bits(codeLengthCount - 4, 4);
  for (unsigned i = 0; i < codeLengthCount; ++i) w.bits(codeLengthLengths[CodeLengthOrder[i]], 3);
  // The code-length code is canonical over symbols 0-18 in symbol order, not in the sent order.
  const Code code(std::vector<std::uint8_t>(codeLengthLengths.begin(), codeLengthLengths.end()));
  for (const auto& [symbol, extra] : lengthSymbols) {
    code.write(w, symbol);
    // Symbol 16 repeats the previous length 3 + extra times (2 bits), 17 writes 3 + extra zeros (3
    // bits), and 18 writes 11 + extra zeros (7 bits).
    if (symbol == 16) w.bits(extra, 2);
    if (symbol == 17) w.bits(extra, 3);
    if (symbol == 18) w.bits(extra, 7);
  }
}

// Lengths 0 to 12 in 4 bits, 13 to 18 in 5: every length and every repeat.
constexpr std::array<std::uint8_t, 19> EveryLengthCode = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5};

// A header that gives the literal/length and distance codes these lengths,
// one code-length symbol per length.
void dynamicHeader(DeflateBits& w, bool last, const std::vector<std::uint8_t>& litLen,
                   const std::vector<std::uint8_t>& dist) {
  // Symbols 0-15 carry lengths directly, so each length becomes one symbol with extra 0 and no
  // repeats. EveryLengthCode codes all 19 symbols and fills the code exactly: 13/16 + 6/32 = 1.
  std::vector<std::pair<unsigned, unsigned>> symbols;
  for (const auto l : litLen) symbols.emplace_back(l, 0);
  for (const auto l : dist) symbols.emplace_back(l, 0);
  dynamicHeader(w, last, static_cast<unsigned>(litLen.size()), static_cast<unsigned>(dist.size()), EveryLengthCode,
                symbols);
}

// Literal/length lengths: 'a' to 'd' 3 bits, 256 and the lengths 3 to 10
// (257 to 264) and 258 (285) 3 or 4 bits; complete.
std::vector<std::uint8_t> smallLitLen() {
  // Seven 3-bit codes fill 7/8 of the code space and the two 4-bit codes (259 and 285) fill the
  // last 1/8, so the code is complete; the cases below upset that balance one length at a time.
  // Symbols 257, 258, 259 and 285 stand for lengths 3, 4, 5 and 258.
  std::vector<std::uint8_t> l(286, 0);
  for (unsigned s : {'a', 'b', 'c', 'd'}) l[s] = 3;
  l[256] = 3;
  l[257] = 3;
  l[258] = 3;
  l[285] = 4;
  l[259] = 4;
  return l;
}

// What zlib's raw inflate makes of the deflate data: whether it ends, and
// what it wrote.
std::pair<bool, std::string> zlibInflates(const std::string& data) {
  z_stream z{};
  // Raw inflate (negative window bits), so the deflate data is judged without a zlib header or
  // trailer.
  inflateInit2(&z, -15);
  std::string out(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  // One Z_FINISH call with 1 MiB of output, far more than any stream here produces, so a stream
  // that stops shows as a return other than Z_STREAM_END and not as a full buffer.
  const int rc = inflate(&z, Z_FINISH);
  // Keeps only what inflate wrote before it ended or stopped.
  out.resize(out.size() - z.avail_out);
  inflateEnd(&z);
  return {rc == Z_STREAM_END, out};
}

// Labels a stream with zlib's own output size, so even for failing streams the tests can compare
// the project's inflater with what zlib wrote.
HandBuiltStream wrapped(std::string rule, Expect expect, const std::string& data) {
  const auto [ends, text] = zlibInflates(data);
  // 0x78 0x01 is a valid zlib header: deflate, 32 KiB window, no dictionary, and 0x7801 = 30721 =
  // 31 × 991 passes the check.
  std::string payload = "\x78\x01" + data;
  // The big-endian Adler-32 trailer is added only when zlib reached the end, so cut and corrupt
  // streams carry the deflate data alone.
  if (ends) {
    const auto check = static_cast<std::uint32_t>(
        adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
    for (int shift = 24; shift >= 0; shift -= 8) payload.push_back(static_cast<char>(check >> shift));
  }
  return {std::move(rule), payload, expect, static_cast<std::uint32_t>(text.size())};
}

}  // namespace

std::vector<HandBuiltStream> handBuiltStreams() {
  std::vector<HandBuiltStream> streams;
  // Each builder runs on a fresh bit writer and yields its zero-padded bytes; the streams come out
  // in the order they are added.
  const auto add = [&](std::string rule, Expect expect, const std::function<void(DeflateBits&)>& build) {
    DeflateBits w;
    build(w);
    streams.push_back(wrapped(std::move(rule), expect, w.take()));
  };
  const auto stored = [](DeflateBits& w, bool last, const std::string& text) {
    const auto n = static_cast<unsigned>(text.size());
    // BFINAL, BTYPE 0, align, then LEN and its ones' complement NLEN, 16 bits each with the low
    // byte first, then the bytes.
    w.bits(last, 1).bits(0, 2).align().bits(n, 16).bits(~n & 0xFFFF, 16).bytes(text);
  };
  const auto fixedText = [](DeflateBits& w, const std::string& text) {
    for (const char c : text) fixedLitLen(w, static_cast<unsigned char>(c));
  };

  // Stored blocks.
  add("stored block", Expect::Passes, [&](auto& w) { stored(w, true, "hello, stored"); });
  // NLEN 5 is not the complement of LEN 5, which would be 0xFFFA.
  add("stored block whose lengths disagree", Expect::Corrupt, [&](auto& w) { w.bits(1, 1).bits(0, 2).align().bits(5, 16).bits(5, 16); });
  add("stored block of no bytes, then a fixed one", Expect::Passes, [&](auto& w) {
    stored(w, false, "");
    // BTYPE 1: fixed codes.
    w.bits(1, 1).bits(1, 2);
    fixedText(w, "after");
    fixedLitLen(w, 256);
  });
  // The input stops after LEN, before NLEN.
  add("stored block cut in its lengths", Expect::CutShort, [&](auto& w) { w.bits(1, 1).bits(0, 2).align().bits(7, 16); });
  add("block type 3", Expect::Corrupt, [&](auto& w) { w.bits(1, 1).bits(3, 2); });
  add("no last block: the input ends after one", Expect::CutShort, [&](auto& w) {
    w.bits(0, 1).bits(1, 2);
    fixedText(w, "not last");
    fixedLitLen(w, 256);
  });

  // Fixed codes.
  add("fixed code literals and matches", Expect::Passes, [&](auto& w) {
    w.bits(1, 1).bits(1, 2);
    // After "abcabc-", length 10 at distance 3 copies bytes as it writes them (the match is longer
    // than its distance), 258 at distance 1 repeats the last byte, and 3 at distance 14 reaches
    // back into earlier output.
    fixedText(w, "abcabc-");
    fixedMatch(w, 10, 3);
    fixedMatch(w, 258, 1);
    fixedMatch(w, 3, 14);
    fixedLitLen(w, 256);
  });
  add("fixed code cut before its end-of-block", Expect::CutShort, [&](auto& w) {
    w.bits(1, 1).bits(1, 2);
    fixedText(w, "cut here");
  });
  for (const unsigned symbol : {286u, 287u}) {
    add("fixed code literal/length " + std::to_string(symbol), Expect::Corrupt, [&](auto& w) {
      w.bits(1, 1).bits(1, 2);
      fixedText(w, "xy");
      fixedLitLen(w, symbol);
      // A 5-bit distance code follows, so the data would be whole if the symbol were taken as a
      // length.
      w.code(0, 5);
      fixedLitLen(w, 256);
    });
  }
  for (const unsigned symbol : {30u, 31u}) {
    add("fixed code distance " + std::to_string(symbol), Expect::Corrupt, [&](auto& w) {
      w.bits(1, 1).bits(1, 2);
      fixedText(w, "xyz");
      // Symbol 257 is length 3, so the next 5 bits are read as a distance symbol.
      fixedLitLen(w, 257);
      w.code(symbol, 5);
      fixedLitLen(w, 256);
    });
  }
  add("distance farther back than the bytes written", Expect::Corrupt, [&](auto& w) {
    w.bits(1, 1).bits(1, 2);
    fixedText(w, "ab");
    // Only 2 bytes are written, so distance 3 is one too far; the next case, with 3 bytes, sits
    // right at the limit.
    fixedMatch(w, 4, 3);
    fixedLitLen(w, 256);
  });
  add("distance as far back as the bytes written", Expect::Passes, [&](auto& w) {
    w.bits(1, 1).bits(1, 2);
    fixedText(w, "abc");
    fixedMatch(w, 9, 3);
    fixedLitLen(w, 256);
  });
  add("distances 32768 back, across blocks", Expect::Passes, [&](auto& w) {
    std::string text;
    // The numbers give varied bytes, and 33000 of them fill the 32768-byte window. The stored
    // block is not last, so the matches reach across the block boundary at 32768, the largest
    // distance deflate allows.
    for (int i = 0; text.size() < 33000; ++i) text += std::to_string(i * 7919 % 10007) + ",";
    stored(w, false, text.substr(0, 33000));
    w.bits(1, 1).bits(1, 2);
    fixedMatch(w, 258, 32768);
    fixedMatch(w, 100, 32768 - 3);
    fixedMatch(w, 5, 1);
    fixedLitLen(w, 256);
  });

  // Dynamic codes: the header.
  for (const unsigned count : {287u, 288u}) {
    add("more than 286 literal/length codes: " + std::to_string(count), Expect::Corrupt, [&](auto& w) {
      // No length symbols follow the header, so Corrupt rather than CutShort means the count
      // itself is refused.
      dynamicHeader(w, true, count, 1, EveryLengthCode, {});
    });
  }
  for (const unsigned count : {31u, 32u}) {
    add("more than 30 distance codes: " + std::to_string(count), Expect::Corrupt, [&](auto& w) {
      dynamicHeader(w, true, 257, count, EveryLengthCode, {});
    });
  }
  add("code-length code over-subscribed", Expect::Corrupt, [&](auto& w) {
    // Three 1-bit codes need 3/2 of the code space.
    dynamicHeader(w, true, 257, 1, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {});
  });
  add("code-length code incomplete: one symbol of one bit", Expect::Corrupt, [&](auto& w) {
    // Covers 1/2 of the code space; the next case covers 2/4.
    dynamicHeader(w, true, 257, 1, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {});
  });
  add("code-length code incomplete: two symbols of two bits", Expect::Corrupt, [&](auto& w) {
    dynamicHeader(w, true, 257, 1, {2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {});
  });
  add("code-length code with no symbols: every length 0, so no end-of-block", Expect::Corrupt, [&](auto& w) {
    // Twenty-eight bits of HCLEN-driven zero lengths, then 258 zero bits, matching the 257 + 1
    // lengths asked for. Every length comes out 0, 256 included; the next case's 100 bits stop
    // short of that count.
    dynamicHeader(w, true, 257, 1, {}, {}, 4);
    w.bits(0, 258);
  });
  add("code-length code with no symbols: the input ends first", Expect::CutShort, [&](auto& w) {
    dynamicHeader(w, true, 257, 1, {}, {}, 4);
    w.bits(0, 100);
  });
  // Symbol 16 is the very first length, with no previous length to repeat.
  add("repeat with nothing before it", Expect::Corrupt, [&](auto& w) { dynamicHeader(w, true, 257, 1, EveryLengthCode, {{16, 0}}); });
  add("repeat of the previous length past the count", Expect::Corrupt, [&](auto& w) {
    // 138 + 117 zeros and one length 8 make 256 lengths; six more 8s give 262 against the 257 + 1
    // = 258 asked for.
    std::vector<std::pair<unsigned, unsigned>> symbols = {{18, 127}, {18, 106}, {8, 0}, {16, 3}};
    dynamicHeader(w, true, 257, 1, EveryLengthCode, symbols);
  });
  add("repeat of zeros past the count", Expect::Corrupt, [&](auto& w) {
    // 138 + 138 = 276 zeros against 258.
    dynamicHeader(w, true, 257, 1, EveryLengthCode, {{18, 127}, {18, 127}});
  });
  add("repeats that end exactly at the count", Expect::Passes, [&](auto& w) {
    // Lengths 1, 17 and 18 of the code-length code in 2, 2 and 1 bits:
    // 138 + 118 zeros, then 256 of one bit and the one distance of one bit,
    // so a block of nothing but its end.
    std::array<std::uint8_t, 19> lengths{};
    lengths[1] = 2;
    lengths[17] = 2;
    lengths[18] = 1;
    // The code-length code is complete (1/2 + 1/4 + 1/4); symbol 1 sits 18th in CodeLengthOrder,
    // so 18 lengths are sent.
    dynamicHeader(w, true, 257, 1, lengths, {{18, 127}, {18, 107}, {1, 0}, {1, 0}});
    // The single 1-bit code of 256: a lone literal/length code is used even though half its space
    // is empty.
    w.code(0, 1);
  });
  add("no end-of-block code", Expect::Corrupt, [&](auto& w) {
    auto litLen = smallLitLen();
    // 'e' takes 256's 3-bit place, so the code stays complete but cannot end the block.
    litLen[256] = 0;
    litLen['e'] = 3;
    dynamicHeader(w, true, litLen, {1, 1});
  });
  add("literal/length lengths over-subscribed", Expect::Corrupt, [&](auto& w) {
    auto litLen = smallLitLen();
    // An eighth 3-bit code: 8/8 + 1/8.
    litLen['e'] = 3;
    dynamicHeader(w, true, litLen, {1, 1});
  });
  add("literal/length lengths incomplete", Expect::Corrupt, [&](auto& w) {
    auto litLen = smallLitLen();
    // Without 285 the code covers 15/16.
    litLen[285] = 0;
    dynamicHeader(w, true, litLen, {1, 1});
  });
  add("literal/length code of one symbol of one bit, the end-of-block", Expect::Passes, [&](auto& w) {
    std::vector<std::uint8_t> litLen(257, 0);
    litLen[256] = 1;
    dynamicHeader(w, true, litLen, {1, 1});
    w.code(0, 1);
  });
  add("literal/length code of one symbol of one bit, its unused code read", Expect::Corrupt, [&](auto& w) {
    std::vector<std::uint8_t> litLen(257, 0);
    litLen[256] = 1;
    dynamicHeader(w, false, litLen, {1, 1});
    // The lone code is 0; the 1 bit reads the half of the space that has no symbol.
    w.code(1, 1);
  });
  add("literal/length code of one symbol of one bit, not the end-of-block", Expect::Corrupt, [&](auto& w) {
    std::vector<std::uint8_t> litLen(257, 0);
    litLen['a'] = 1;
    // No data follows, so Corrupt rather than CutShort means the header alone is refused.
    dynamicHeader(w, true, litLen, {1, 1});
  });

  // Dynamic codes: distances.
  const Code small(smallLitLen());
  // Writes through smallLitLen's code, so only 'a' to 'd' have codes.
  const auto dynamicText = [&](DeflateBits& w, const std::string& text) {
    for (const char c : text) small.write(w, static_cast<unsigned char>(c));
  };
  add("distance code with no symbols, no match", Expect::Passes, [&](auto& w) {
    // One distance length of 0: an empty distance code, with no match ever needing it.
    dynamicHeader(w, true, smallLitLen(), {0});
    dynamicText(w, "abcd");
    small.write(w, 256);
  });
  add("distance code with no symbols, a match decoded", Expect::Corrupt, [&](auto& w) {
    dynamicHeader(w, true, smallLitLen(), {0, 0});
    dynamicText(w, "abcd");
    // Symbol 258 is length 4 with no extra bits; the 0 bit after it is read as a distance from the
    // empty code.
    small.write(w, 258);
    w.bits(0, 1);
    small.write(w, 256);
  });
  add("distance code with no symbols, the input ending at the distance", Expect::CutShort, [&](auto& w) {
    dynamicHeader(w, true, smallLitLen(), {0, 0});
    dynamicText(w, "abcd");
    while ((w.bitCount() + 3) % 8 != 0) dynamicText(w, "a");  // no padding bit to read as the distance's
    // 'a' is 3 bits and gcd(3, 8) = 1, so at most 7 'a's make the bit count after the 3-bit symbol
    // 258 a whole number of bytes; take() then adds no padding.
    small.write(w, 258);
  });
  // Symbol 3 alone, with the 1-bit code 0: a lone distance code.
  const Code oneDistance(std::vector<std::uint8_t>{0, 0, 0, 1});  // distance 4
  add("distance code of one symbol of one bit", Expect::Passes, [&](auto& w) {
    dynamicHeader(w, true, smallLitLen(), oneDistance.lengths);
    dynamicText(w, "abcd");
    // 258 at distance 4 repeats "abcd"; length 5 (symbol 259) follows at the same distance.
    dynamicMatch(w, small, oneDistance, 258, 4);
    dynamicMatch(w, small, oneDistance, 5, 4);
    small.write(w, 256);
  });
  add("distance code of one symbol of one bit, its unused code read", Expect::Corrupt, [&](auto& w) {
    dynamicHeader(w, true, smallLitLen(), oneDistance.lengths);
    dynamicText(w, "abcd");
    small.write(w, 257);
    // Symbol 257 is length 3; the 1 bit is the lone distance code's empty half.
    w.code(1, 1);
    small.write(w, 256);
  });
  // {2, 2} covers 1/2 of the code space; {1, 1, 1} in the next case needs 3/2.
  add("distance lengths incomplete", Expect::Corrupt, [&](auto& w) { dynamicHeader(w, true, smallLitLen(), {2, 2}); });
  add("distance lengths over-subscribed", Expect::Corrupt, [&](auto& w) { dynamicHeader(w, true, smallLitLen(), {1, 1, 1}); });

  // Codes up to 15 bits: the tables' second levels.
  add("codes of every length up to 15 bits", Expect::Passes, [&](auto& w) {
    // Lengths 1 to 15 once each plus a second 15 make both codes complete: 1/2 + 1/4 + ... +
    // 1/32768 + 1/32768 = 1.
    std::vector<std::uint8_t> litLen(286, 0), dist(30, 0);
    litLen[256] = 1;
    for (unsigned i = 0; i < 14; ++i) litLen['a' + i] = static_cast<std::uint8_t>(i + 2);
    litLen[285] = 15;
    for (unsigned i = 0; i < 15; ++i) dist[i] = static_cast<std::uint8_t>(i + 1);
    dist[29] = 15;
    dynamicHeader(w, false, litLen, dist);
    const Code lit(litLen), far(dist);
    for (unsigned i = 0; i < 14; ++i) lit.write(w, 'a' + i);
    // Distances 1, 2, 5, 9, 14, 25 and 129 are symbols 0, 1, 4, 6, 7, 9 and 14, with codes of 1,
    // 2, 5, 7, 8, 10 and 15 bits; each match copies 258 bytes, and 258 itself has a 15-bit code
    // (285).
    for (unsigned d : {1u, 2u, 5u, 9u, 14u, 25u, 129u}) dynamicMatch(w, lit, far, 258, d);
    lit.write(w, 256);
    // The dynamic block is not last; an empty fixed block ends the stream.
    w.bits(1, 1).bits(1, 2);
    fixedLitLen(w, 256);
  });
  add("two dynamic blocks", Expect::Passes, [&](auto& w) {
    dynamicHeader(w, false, smallLitLen(), {1, 1});
    dynamicText(w, "dcba");
    small.write(w, 256);
    // Each block brings its own codes: the second block's distance code replaces the first's.
    dynamicHeader(w, true, smallLitLen(), oneDistance.lengths);
    dynamicText(w, "abcd");
    dynamicMatch(w, small, oneDistance, 258, 4);
    small.write(w, 256);
  });
  return streams;
}

}  // namespace objtable::testing
