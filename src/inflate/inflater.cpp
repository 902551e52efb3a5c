// The project's own inflater: a state machine that stops, takes input and
// finds faults where zlib's inflate() does, and a fast loop for the long
// stretches where neither input nor room can run out.
//
// Codes are decoded through tables indexed by the next bits of input (deflate
// packs codes first bit lowest, so an index is the code's bits reversed).
// One entry tells everything about one code: how many bits it takes, and what
// it means (a literal; a length or distance base with the count of extra
// bits that follow, or for a short length code the length itself; the end of
// the block; a code the format leaves unused; or, for codes longer than the
// table's index, where the second-level table for their remaining bits
// begins).
#include <algorithm>
#include <bit>
#include <cstring>

#include "inflate/inflater.h"

namespace objtable::inflate {
namespace {

using Entry = std::uint32_t;

// An entry's fields:
//   bits 0-5    the bits it takes in all: its code and, for a length or a
//               distance, the extra bits after it (for a link, the first
//               level's index bits)
//   bit 6       a literal
//   bit 7       a link to a second-level table
//   bits 8-11   the code's own bits (for a link, the second level's index bits)
//   bits 12-15  the extra bits that follow a length or distance code and
//               that the entry leaves to be read
//   bit 16      the end of the block (value 0) or a code the format leaves
//               unused (value 1)
//   bits 17-31  the value: the literal byte, the length or distance base, the
//               link's offset.
// A length code whose extra bits fit in the index with it has an entry for
// each value of them, the length whole, and nothing left to read. No entry
// is 0, which decoding uses for "needs more input".
constexpr Entry Literal = 1u << 6, Link = 1u << 7, Special = 1u << 16;
constexpr Entry ExtraToRead = 0xFu << 12;
constexpr unsigned ValueShift = 17;
constexpr unsigned EndOfBlockValue = 0, UnusedValue = 1;

constexpr Entry entry(unsigned total, unsigned codeBits, unsigned extraToRead, Entry kind, unsigned value) {
  return total | codeBits << 8 | extraToRead << 12 | kind | value << ValueShift;
}
constexpr Entry codeEntry(unsigned bits, Entry kind, unsigned value) { return entry(bits, bits, 0, kind, value); }
constexpr unsigned totalOf(Entry e) { return e & 63; }
constexpr unsigned codeBitsOf(Entry e) { return e >> 8 & 0xF; }
constexpr unsigned valueOf(Entry e) { return e >> ValueShift; }
constexpr std::uint64_t lowBits(unsigned n) { return (std::uint64_t{1} << n) - 1; }

// The extra bits' value of a length or distance entry looked up in `held`;
// 0 for one that has none left to read.
[[gnu::always_inline]] inline unsigned extraValue(Entry e, std::uint64_t held) {
  return static_cast<unsigned>((held & lowBits(totalOf(e))) >> codeBitsOf(e));
}

constexpr unsigned MaxCodeBits = 15;
constexpr unsigned LitLenIndexBits = 10;
constexpr unsigned DistIndexBits = 8;
constexpr unsigned CodeLengthIndexBits = 7;  // every code-length code fits: they are at most 7 bits
// The most entries a table with second levels can need, for any code the
// format allows with these index bits (found by counting every shape of
// code, as zlib's `enough` does).
constexpr unsigned LitLenEntries = 1334;
constexpr unsigned DistEntries = 402;

constexpr unsigned WindowSize = 32768;
constexpr unsigned MaxLitLenCodes = 286;
constexpr unsigned MaxDistCodes = 30;

constexpr std::uint16_t LengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                        31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t LengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t DistBase[] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,    65,    97,    129,
                                      193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t DistExtra[] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::uint8_t CodeLengthOrder[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

enum class Alphabet { CodeLengths, LitLen, Dist };

// The entry of `symbol`'s code of `bits` bits, its extra bits left to read.
Entry symbolEntry(Alphabet alphabet, unsigned symbol, unsigned bits) {
  switch (alphabet) {
    case Alphabet::CodeLengths:
      return codeEntry(bits, 0, symbol);
    case Alphabet::LitLen:
      if (symbol < 256) return codeEntry(bits, Literal, symbol);
      if (symbol == 256) return codeEntry(bits, Special, EndOfBlockValue);
      if (symbol < 257 + std::size(LengthBase)) {
        const unsigned extra = LengthExtra[symbol - 257];
        return entry(bits + extra, bits, extra, 0, LengthBase[symbol - 257]);
      }
      return codeEntry(bits, Special, UnusedValue);  // 286 and 287, which only the fixed code has
    case Alphabet::Dist:
      if (symbol < std::size(DistBase)) return entry(bits + DistExtra[symbol], bits, DistExtra[symbol], 0, DistBase[symbol]);
      return codeEntry(bits, Special, UnusedValue);  // 30 and 31, likewise
  }
  return 0;
}

unsigned reversed(unsigned code, unsigned bits) {
  unsigned r = 0;
  for (unsigned i = 0; i < bits; ++i, code >>= 1) r = r << 1 | (code & 1);
  return r;
}

// Builds the table for the code of these lengths, or fails where zlib finds
// the lengths unusable: over-subscribed, or incomplete unless the code is a
// single symbol of one bit (not allowed for code lengths). A code with no
// symbols at all is allowed: every entry then takes one bit, and reads as
// the length 0 in a code-length code (as zlib's does) or as an unused code.
bool buildTable(Alphabet alphabet, const std::uint16_t* lengths, unsigned count, Entry* table, unsigned indexBits,
                unsigned capacity) {
  unsigned perLength[MaxCodeBits + 1] = {};
  for (unsigned s = 0; s < count; ++s) ++perLength[lengths[s]];
  perLength[0] = 0;
  unsigned longest = MaxCodeBits;
  while (longest != 0 && perLength[longest] == 0) --longest;
  const std::size_t rootSize = std::size_t{1} << indexBits;
  if (longest == 0) {
    std::fill_n(table, rootSize,
                alphabet == Alphabet::CodeLengths ? codeEntry(1, 0, 0) : codeEntry(1, Special, UnusedValue));
    return true;
  }
  int left = 1;
  for (unsigned bits = 1; bits <= MaxCodeBits; ++bits) {
    left = left * 2 - static_cast<int>(perLength[bits]);
    if (left < 0) return false;
  }
  if (left > 0) {
    if (alphabet == Alphabet::CodeLengths || longest != 1) return false;
    std::fill_n(table, rootSize, codeEntry(1, Special, UnusedValue));  // the one code left out
  }

  unsigned nextCode[MaxCodeBits + 1] = {};
  for (unsigned bits = 1, code = 0; bits <= MaxCodeBits; ++bits) {
    code = (code + perLength[bits - 1]) << 1;
    nextCode[bits] = code;
  }
  // Symbols in the order of their codes: by length, then by symbol.
  std::uint16_t ordered[288];
  unsigned start[MaxCodeBits + 2] = {};
  for (unsigned bits = 1; bits <= MaxCodeBits; ++bits) start[bits + 1] = start[bits] + perLength[bits];
  for (unsigned s = 0; s < count; ++s) {
    if (lengths[s] != 0) ordered[start[lengths[s]]++] = static_cast<std::uint16_t>(s);
  }

  unsigned remaining[MaxCodeBits + 1];
  std::copy(std::begin(perLength), std::end(perLength), remaining);
  std::size_t used = rootSize;
  std::size_t prefix = rootSize;  // none yet
  Entry* second = nullptr;
  unsigned secondBits = 0;
  unsigned placed = 0;
  for (unsigned bits = 1; bits <= longest; ++bits) {
    for (unsigned n = 0; n < perLength[bits]; ++n, ++placed) {
      const unsigned symbol = ordered[placed];
      const unsigned code = reversed(nextCode[bits]++, bits);
      const Entry e = symbolEntry(alphabet, symbol, bits);
      const unsigned extra = totalOf(e) - bits;
      if (alphabet == Alphabet::LitLen && extra != 0 && bits + extra <= indexBits) {
        // A length's extra bits in the index: an entry for each of their
        // values. (Distances, whose extra bits are mostly too many, always
        // leave them to be read.)
        for (std::size_t i = code; i < rootSize; i += std::size_t{1} << bits) {
          table[i] = entry(bits + extra, bits, 0, 0, valueOf(e) + static_cast<unsigned>(i >> bits & lowBits(extra)));
        }
      } else if (bits <= indexBits) {
        for (std::size_t i = code; i < rootSize; i += std::size_t{1} << bits) table[i] = e;
      } else {
        if ((code & (rootSize - 1)) != prefix) {
          // A new second-level table, as wide as the codes from this one on
          // that share its prefix need.
          prefix = code & (rootSize - 1);
          secondBits = bits - indexBits;
          int room = 1 << secondBits;
          while (secondBits + indexBits < longest) {
            room -= static_cast<int>(remaining[secondBits + indexBits]);
            if (room <= 0) break;
            ++secondBits;
            room <<= 1;
          }
          if (capacity - used < (std::size_t{1} << secondBits)) return false;  // never for a code the format allows
          table[prefix] = entry(indexBits, secondBits, 0, Link, static_cast<unsigned>(used));
          second = table + used;
          used += std::size_t{1} << secondBits;
        }
        for (std::size_t i = code >> indexBits; i < (std::size_t{1} << secondBits); i += std::size_t{1} << (bits - indexBits)) {
          second[i] = e;
        }
      }
      --remaining[bits];
    }
  }
  return true;
}

struct FixedTables {
  Entry litLen[std::size_t{1} << LitLenIndexBits];
  Entry dist[std::size_t{1} << DistIndexBits];
  FixedTables() {
    std::uint16_t lengths[288];
    std::fill(lengths, lengths + 144, 8);
    std::fill(lengths + 144, lengths + 256, 9);
    std::fill(lengths + 256, lengths + 280, 7);
    std::fill(lengths + 280, lengths + 288, 8);
    buildTable(Alphabet::LitLen, lengths, 288, litLen, LitLenIndexBits, std::size(litLen));
    std::fill(lengths, lengths + 32, 5);
    buildTable(Alphabet::Dist, lengths, 32, dist, DistIndexBits, std::size(dist));
  }
};

const FixedTables& fixedTables() {
  static const FixedTables tables;
  return tables;
}

[[gnu::always_inline]] inline std::uint64_t load64(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// Copies `Step` bytes at a time from `from` on, `to` on, until `to` reaches
// `end`: up to `Step - 1` bytes past it. Each step's bytes were written
// before it reads them when `from` is at least `Step` bytes behind.
template <std::size_t Step>
[[gnu::always_inline]] inline void copySteps(unsigned char* to, const unsigned char* from, const unsigned char* end) {
  do {
    std::memcpy(to, from, Step);
    to += Step;
    from += Step;
  } while (to < end);
}

// A match within this call's output, which may write up to `Step - 1` bytes
// past its end (the fast loop leaves that room): `Step` bytes at a time when
// the distance allows, else 8, a run of one byte by `memset`, else a byte at
// a time.
template <std::size_t Step>
[[gnu::always_inline]] inline unsigned char* copyMatchFast(unsigned char* out, unsigned distance, unsigned length) {
  const unsigned char* from = out - distance;
  unsigned char* const end = out + length;
  if (distance >= Step) {
    copySteps<Step>(out, from, end);
  } else if (distance >= 16 && Step > 16) {
    copySteps<16>(out, from, end);
  } else if (distance >= 8) {
    copySteps<8>(out, from, end);
  } else if (distance == 1) {
    std::memset(out, *from, length);
  } else {
    do *out++ = *from++;
    while (out != end);
  }
  return end;
}

// Where decoding stands: the input and output positions and the bits held.
struct Cursor {
  const unsigned char* in;
  unsigned char* out;
  std::uint64_t hold;
  unsigned bits;
};

// The fast loop's margins: input for three refills (the first turn's, which
// begins with one, and any other's, which needs two at most), room for the
// longest match and what its widest copy may write past it.
constexpr std::ptrdiff_t FastInput = 24;
constexpr std::ptrdiff_t FastRoom = 258 + 32;

// The widest step of a match's copy in each loop.
constexpr std::size_t PortableStep = 16;
#if defined(__SSE2__)
constexpr std::size_t Avx2Step = 32;
#elif defined(__wasm_simd128__)
constexpr std::size_t Simd128Step = 32;  // two vectors a step
#endif

enum class Mode { Type, Stored, Copy, Table, LengthLengths, Lengths, Len, LenExtra, Dist, DistExtra, Match, Lit, Done, Bad };

}  // namespace

struct Inflater::State {
  explicit State(InstructionSet set) : fast(fastLoopOf(set)) {}

  using FastLoop = Mode (*)(const State&, Cursor&, const unsigned char*, const unsigned char*, unsigned char*);
  const FastLoop fast;
  Mode mode = Mode::Type;
  bool last = false;
  std::uint64_t hold = 0;  // bits taken from input and not yet used, first at the bottom
  unsigned bits = 0;
  unsigned length = 0;  // of a stored block or match left to copy; a literal waiting for room
  unsigned distance = 0;
  unsigned extra = 0;
  unsigned litLenCount = 0, distCount = 0, lengthCodeCount = 0, have = 0;
  const Entry* litLen = nullptr;
  const Entry* dist = nullptr;
  std::uint16_t lengths[MaxLitLenCodes + MaxDistCodes + 4];
  Entry codeLengthTable[std::size_t{1} << CodeLengthIndexBits];
  Entry litLenTable[LitLenEntries];
  Entry distTable[DistEntries];
  // The last output, up to 32 KiB, kept as zlib keeps it: a ring, `next` the
  // place of the next byte, `held` how many are there.
  unsigned char window[WindowSize];
  unsigned next = 0, held = 0;

  void keep(const unsigned char* from, std::size_t n) {
    if (n >= WindowSize) {
      std::memcpy(window, from + (n - WindowSize), WindowSize);
      next = 0;
      held = WindowSize;
      return;
    }
    const std::size_t first = std::min<std::size_t>(n, WindowSize - next);
    std::memcpy(window + next, from, first);
    std::memcpy(window, from + first, n - first);
    next = static_cast<unsigned>((next + n) % WindowSize);
    held = static_cast<unsigned>(std::min<std::size_t>(WindowSize, held + n));
  }

  // Copies the first of `n` bytes of a match that starts `back` bytes
  // before this call's output (at most `held`), as many as lie in the
  // window; returns how many.
  std::size_t copyFromWindow(unsigned char* out, std::size_t back, std::size_t n) const {
    const std::size_t count = std::min(n, back);
    const std::size_t from = (next + WindowSize - back) % WindowSize;
    const std::size_t first = std::min(count, WindowSize - from);
    std::memcpy(out, window + from, first);
    std::memcpy(out + first, window, count - first);
    return count;
  }

  // The fast loop: while the refills of the bit buffer that a turn may
  // make, eight bytes each, fit in the input (a literal or a match, its
  // codes at most 48 bits, needs one), and the longest match (with its
  // copy's last step) fits in the room. Ends between two codes, with every whole byte not yet used given
  // back to the input; returns the mode to go on in. One definition, built
  // for each instruction set with the widest step of a match's copy it has.
  template <std::size_t Step>
  [[gnu::always_inline]] inline Mode inflateFast(Cursor& c, const unsigned char* inEnd,
                                                 const unsigned char* outStart, unsigned char* outEnd) const {
    const unsigned char* in = c.in;
    unsigned char* out = c.out;
    std::uint64_t hold = c.hold;
    // The count of bits held is the low six bits: entries are subtracted
    // whole, which leaves the rest of it meaningless.
    unsigned bits = c.bits;
    const Entry* const lit = litLen;
    const Entry* const far = dist;
    // The caller saw both margins, so both limits lie within the buffers.
    const unsigned char* const inLimit = inEnd - FastInput;
    unsigned char* const outLimit = outEnd - FastRoom;
    Mode then = Mode::Len;
    // Whole bytes up to 56 bits or more; bytes already held are loaded again
    // into the same places.
    const auto refill = [&]() __attribute__((always_inline)) {
      hold |= load64(in) << (bits & 63);
      in += 7 - (bits >> 3 & 7);
      bits |= 56;
    };
    const auto lookUp = [&]() __attribute__((always_inline)) { return lit[hold & lowBits(LitLenIndexBits)]; };
    const auto putLiteral = [&](Entry e) __attribute__((always_inline)) {
      *out++ = static_cast<unsigned char>(valueOf(e));
      hold >>= e & 63;
      bits -= e;
    };
    // Each turn starts with 56 bits or more and the entry of the next code.
    refill();
    Entry e = lookUp();
    do {
      if (e & Literal) {
        // Literals of at most 15 bits: two, and a third with no refill.
        putLiteral(e);
        e = lookUp();
        if (e & Literal) {
          putLiteral(e);
          e = lookUp();
          if (e & Literal) {
            putLiteral(e);
            refill();
            e = lookUp();
            continue;
          }
        }
        // The entry stays right: a refill only adds bits above the ones it
        // was looked up by.
        refill();
      }
      if (e & Link) {
        e = lit[valueOf(e) + (hold >> LitLenIndexBits & lowBits(codeBitsOf(e)))];
        if (e & Literal) {
          putLiteral(e);
          refill();
          e = lookUp();
          continue;
        }
      }
      std::uint64_t looked = hold;
      hold >>= e & 63;
      bits -= e;
      unsigned length = valueOf(e);
      if (e & (Special | ExtraToRead)) {
        if (e & Special) {
          then = valueOf(e) == EndOfBlockValue ? Mode::Type : Mode::Bad;
          break;
        }
        length += extraValue(e, looked);
      }
      Entry d = far[hold & lowBits(DistIndexBits)];
      if (d & Link) d = far[valueOf(d) + (hold >> DistIndexBits & lowBits(codeBitsOf(d)))];
      looked = hold;
      hold >>= d & 63;
      bits -= d;
      if (d & Special) {
        then = Mode::Bad;
        break;
      }
      const unsigned distance = valueOf(d) + extraValue(d, looked);
      // The next code's entry, looked up while the match is copied.
      refill();
      e = lookUp();
      const auto written = static_cast<std::size_t>(out - outStart);
      if (distance <= written) {
        out = copyMatchFast<Step>(out, distance, length);
      } else if (distance - written <= held) {
        const std::size_t fromWindow = copyFromWindow(out, distance - written, length);
        out += fromWindow;
        if (fromWindow != length) out = copyMatchFast<Step>(out, distance, length - static_cast<unsigned>(fromWindow));
      } else {
        then = Mode::Bad;
        break;
      }
    } while (in <= inLimit && out <= outLimit);
    bits &= 63;
    in -= bits >> 3;
    bits &= 7;
    c = {in, out, hold & lowBits(bits), bits};
    return then;
  }

  static Mode fastPortable(const State& s, Cursor& c, const unsigned char* inEnd, const unsigned char* outStart,
                           unsigned char* outEnd) {
    return s.inflateFast<PortableStep>(c, inEnd, outStart, outEnd);
  }
#if defined(__SSE2__)
  // With BMI2's shifts and bit extraction, and AVX2's 32-byte copies.
  [[gnu::target("avx2,bmi,bmi2")]] static Mode fastAvx2(const State& s, Cursor& c, const unsigned char* inEnd,
                                                         const unsigned char* outStart, unsigned char* outEnd) {
    return s.inflateFast<Avx2Step>(c, inEnd, outStart, outEnd);
  }
#elif defined(__wasm_simd128__)
  // A match's copy 32 bytes a step, as two of WebAssembly's vectors.
  static Mode fastSimd128(const State& s, Cursor& c, const unsigned char* inEnd, const unsigned char* outStart,
                          unsigned char* outEnd) {
    return s.inflateFast<Simd128Step>(c, inEnd, outStart, outEnd);
  }
#endif

  static FastLoop fastLoopOf(InstructionSet set) {
#if defined(__SSE2__)
    if (set == InstructionSet::Avx2) return fastAvx2;
#elif defined(__wasm_simd128__)
    if (set == InstructionSet::Simd128) return fastSimd128;
#endif
    static_cast<void>(set);
    return fastPortable;
  }
};

Inflater::Inflater(InstructionSet set) : state_(std::make_unique<State>(set)) {}
Inflater::~Inflater() = default;

Status Inflater::run() {
  State& s = *state_;
  const unsigned char* in = io.nextIn;
  const unsigned char* const inStart = in;
  const unsigned char* const inEnd = in + io.availIn;
  unsigned char* out = io.nextOut;
  unsigned char* const outStart = out;
  unsigned char* const outEnd = out + io.availOut;
  std::uint64_t hold = s.hold;
  unsigned bits = s.bits;

  // Takes input a byte at a time until `n` bits are held; false when the
  // input ends first.
  const auto need = [&](unsigned n) {
    while (bits < n) {
      if (in == inEnd) return false;
      hold |= std::uint64_t{*in++} << bits;
      bits += 8;
    }
    return true;
  };
  const auto drop = [&](unsigned n) {
    hold >>= n;
    bits -= n;
  };
  // A length's or distance's extra bits, added to its base.
  const auto takeExtra = [&](unsigned& value) {
    if (!need(s.extra)) return false;
    value += static_cast<unsigned>(hold & lowBits(s.extra));
    drop(s.extra);
    return true;
  };
  // The entry of the next code, taking input only while the code is not
  // yet known; 0 when the input ends first.
  const auto decode = [&](const Entry* table, unsigned indexBits) -> Entry {
    for (;;) {
      Entry e = table[hold & lowBits(indexBits)];
      if ((e & Link) && totalOf(e) <= bits) e = table[valueOf(e) + ((hold >> indexBits) & lowBits(codeBitsOf(e)))];
      if (!(e & Link) && codeBitsOf(e) <= bits) return e;
      if (in == inEnd) return 0;
      hold |= std::uint64_t{*in++} << bits;
      bits += 8;
    }
  };

  for (;;) {
    switch (s.mode) {
      case Mode::Type:
        if (s.last) {
          drop(bits & 7);
          s.mode = Mode::Done;
          break;
        }
        if (!need(3)) goto leave;
        s.last = hold & 1;
        switch (hold >> 1 & 3) {
          case 0:
            s.mode = Mode::Stored;
            break;
          case 1:
            s.litLen = fixedTables().litLen;
            s.dist = fixedTables().dist;
            s.mode = Mode::Len;
            break;
          case 2:
            s.mode = Mode::Table;
            break;
          default:
            s.mode = Mode::Bad;
            break;
        }
        drop(3);
        break;

      case Mode::Stored:
        drop(bits & 7);
        if (!need(32)) goto leave;
        if ((hold & 0xFFFF) != ((hold >> 16 & 0xFFFF) ^ 0xFFFF)) {
          s.mode = Mode::Bad;
          break;
        }
        s.length = hold & 0xFFFF;
        hold = 0;
        bits = 0;
        s.mode = Mode::Copy;
        break;

      case Mode::Copy:
        if (s.length != 0) {
          const std::size_t n = std::min<std::size_t>({s.length, static_cast<std::size_t>(inEnd - in),
                                                       static_cast<std::size_t>(outEnd - out)});
          if (n == 0) goto leave;
          std::memcpy(out, in, n);
          in += n;
          out += n;
          s.length -= static_cast<unsigned>(n);
          break;
        }
        s.mode = Mode::Type;
        break;

      case Mode::Table:
        if (!need(14)) goto leave;
        s.litLenCount = (hold & 31) + 257;
        s.distCount = (hold >> 5 & 31) + 1;
        s.lengthCodeCount = (hold >> 10 & 15) + 4;
        drop(14);
        if (s.litLenCount > MaxLitLenCodes || s.distCount > MaxDistCodes) {
          s.mode = Mode::Bad;
          break;
        }
        s.have = 0;
        s.mode = Mode::LengthLengths;
        break;

      case Mode::LengthLengths:
        while (s.have < s.lengthCodeCount) {
          if (!need(3)) goto leave;
          s.lengths[CodeLengthOrder[s.have++]] = hold & 7;
          drop(3);
        }
        while (s.have < std::size(CodeLengthOrder)) s.lengths[CodeLengthOrder[s.have++]] = 0;
        if (!buildTable(Alphabet::CodeLengths, s.lengths, std::size(CodeLengthOrder), s.codeLengthTable,
                        CodeLengthIndexBits, std::size(s.codeLengthTable))) {
          s.mode = Mode::Bad;
          break;
        }
        s.have = 0;
        s.mode = Mode::Lengths;
        break;

      case Mode::Lengths: {
        const unsigned total = s.litLenCount + s.distCount;
        while (s.have < total) {
          const Entry e = decode(s.codeLengthTable, CodeLengthIndexBits);
          if (e == 0) goto leave;
          const unsigned symbol = valueOf(e), codeBits = codeBitsOf(e);
          if (symbol < 16) {
            drop(codeBits);
            s.lengths[s.have++] = static_cast<std::uint16_t>(symbol);
            continue;
          }
          // A repeat: its code and its count are wanted whole before it is
          // judged, as zlib wants them.
          unsigned repeated = 0, times = 0;
          if (symbol == 16) {
            if (!need(codeBits + 2)) goto leave;
            drop(codeBits);
            if (s.have == 0) {
              s.mode = Mode::Bad;
              break;
            }
            repeated = s.lengths[s.have - 1];
            times = 3 + (hold & 3);
            drop(2);
          } else if (symbol == 17) {
            if (!need(codeBits + 3)) goto leave;
            drop(codeBits);
            times = 3 + (hold & 7);
            drop(3);
          } else {
            if (!need(codeBits + 7)) goto leave;
            drop(codeBits);
            times = 11 + (hold & 127);
            drop(7);
          }
          if (s.have + times > total) {
            s.mode = Mode::Bad;
            break;
          }
          while (times-- != 0) s.lengths[s.have++] = static_cast<std::uint16_t>(repeated);
        }
        if (s.mode == Mode::Bad) break;
        if (s.lengths[256] == 0 ||
            !buildTable(Alphabet::LitLen, s.lengths, s.litLenCount, s.litLenTable, LitLenIndexBits, LitLenEntries) ||
            !buildTable(Alphabet::Dist, s.lengths + s.litLenCount, s.distCount, s.distTable, DistIndexBits,
                        DistEntries)) {
          s.mode = Mode::Bad;
          break;
        }
        s.litLen = s.litLenTable;
        s.dist = s.distTable;
        s.mode = Mode::Len;
        break;
      }

      case Mode::Len: {
        if (inEnd - in >= FastInput && outEnd - out >= FastRoom) {
          Cursor c{in, out, hold, bits};
          const Mode next = s.fast(s, c, inEnd, outStart, outEnd);
          in = c.in;
          out = c.out;
          hold = c.hold;
          bits = c.bits;
          if (next != Mode::Len) {
            s.mode = next;
            break;
          }
        }
        const Entry e = decode(s.litLen, LitLenIndexBits);
        if (e == 0) goto leave;
        const unsigned codeBits = codeBitsOf(e);
        if (e & Literal) {
          s.length = valueOf(e);
          s.mode = Mode::Lit;
        } else if (e & Special) {
          s.mode = valueOf(e) == EndOfBlockValue ? Mode::Type : Mode::Bad;
        } else {
          // Its extra bits are taken on their own, as zlib takes them. An
          // entry that holds them was found by those held, the rest read as
          // 0: what they add is taken off again.
          s.extra = totalOf(e) - codeBits;
          s.length = valueOf(e);
          if ((e & ExtraToRead) == 0) s.length -= static_cast<unsigned>(hold >> codeBits & lowBits(s.extra));
          s.mode = Mode::LenExtra;
        }
        drop(codeBits);
        break;
      }

      case Mode::LenExtra:
        if (!takeExtra(s.length)) goto leave;
        s.mode = Mode::Dist;
        break;

      case Mode::Dist: {
        const Entry e = decode(s.dist, DistIndexBits);
        if (e == 0) goto leave;
        drop(codeBitsOf(e));
        if (e & Special) {
          s.mode = Mode::Bad;
          break;
        }
        s.distance = valueOf(e);
        s.extra = totalOf(e) - codeBitsOf(e);
        s.mode = Mode::DistExtra;
        break;
      }

      case Mode::DistExtra:
        if (!takeExtra(s.distance)) goto leave;
        s.mode = Mode::Match;
        break;

      case Mode::Match: {
        // Room is asked for before the distance is judged, as zlib does.
        if (out == outEnd) goto leave;
        const auto written = static_cast<std::size_t>(out - outStart);
        const unsigned n = static_cast<unsigned>(std::min<std::size_t>(s.length, outEnd - out));
        if (s.distance > written) {
          if (s.distance - written > s.held) {
            s.mode = Mode::Bad;
            break;
          }
          const std::size_t fromWindow = s.copyFromWindow(out, s.distance - written, n);
          out += fromWindow;
          for (std::size_t i = fromWindow; i < n; ++i, ++out) *out = out[-static_cast<std::ptrdiff_t>(s.distance)];
        } else {
          for (unsigned i = 0; i < n; ++i, ++out) *out = out[-static_cast<std::ptrdiff_t>(s.distance)];
        }
        s.length -= n;
        if (s.length == 0) s.mode = Mode::Len;
        break;
      }

      case Mode::Lit:
        if (out == outEnd) goto leave;
        *out++ = static_cast<unsigned char>(s.length);
        s.mode = Mode::Len;
        break;

      case Mode::Done:
      case Mode::Bad:
        goto leave;
    }
  }

leave:
  s.hold = hold;
  s.bits = bits;
  const bool progressed = in != inStart || out != outStart;
  io.nextIn = in;
  io.availIn = static_cast<std::size_t>(inEnd - in);
  io.nextOut = out;
  io.availOut = static_cast<std::size_t>(outEnd - out);
  if (s.mode == Mode::Bad) return Status::Corrupt;
  s.keep(outStart, static_cast<std::size_t>(out - outStart));
  if (s.mode == Mode::Done) return Status::End;
  return progressed ? Status::Progress : Status::Stalled;
}

}  // namespace objtable::inflate
