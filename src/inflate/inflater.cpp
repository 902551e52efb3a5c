// The project's own inflater: a state machine that stops, takes input and
// finds faults where zlib's inflate() does, and a fast loop for the long
// stretches where neither input nor room can run out.
//
// Codes are decoded through tables indexed by the next bits of input (deflate
// packs codes first bit lowest, so an index is the code's bits reversed).
// One entry tells everything about one code: how many bits it takes, and what
// it means (a literal; a length or distance base with the count of extra
// bits that follow; the end of the block; a code the format leaves unused;
// or, for codes longer than the table's index, where the second-level table
// for their remaining bits begins).
#include <algorithm>
#include <bit>
#include <cstring>

#include "inflate/inflater.h"

namespace objtable::inflate {
namespace {

using Entry = std::uint32_t;

// An entry's fields: bits 0-7 the bits the code takes, 8-11 its extra bits
// (for a link, the second-level table's index bits), 12-15 its kind, 16-31
// its value (literal byte, base, or link offset). A length or distance has no
// kind bit; no entry is 0, which decoding uses for "needs more input".
constexpr Entry Literal = 0x1000, EndOfBlock = 0x2000, Unused = 0x4000, Link = 0x8000;

constexpr Entry entry(unsigned bits, unsigned extra, Entry kind, unsigned value) {
  return bits | extra << 8 | kind | value << 16;
}
constexpr unsigned bitsOf(Entry e) { return e & 0xFF; }
constexpr unsigned extraOf(Entry e) { return e >> 8 & 0xF; }
constexpr unsigned valueOf(Entry e) { return e >> 16; }
constexpr std::uint64_t lowBits(unsigned n) { return (std::uint64_t{1} << n) - 1; }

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

Entry symbolEntry(Alphabet alphabet, unsigned symbol, unsigned bits) {
  switch (alphabet) {
    case Alphabet::CodeLengths:
      return entry(bits, 0, 0, symbol);
    case Alphabet::LitLen:
      if (symbol < 256) return entry(bits, 0, Literal, symbol);
      if (symbol == 256) return entry(bits, 0, EndOfBlock, 0);
      if (symbol < 257 + std::size(LengthBase)) return entry(bits, LengthExtra[symbol - 257], 0, LengthBase[symbol - 257]);
      return entry(bits, 0, Unused, 0);  // 286 and 287, which only the fixed code has
    case Alphabet::Dist:
      if (symbol < std::size(DistBase)) return entry(bits, DistExtra[symbol], 0, DistBase[symbol]);
      return entry(bits, 0, Unused, 0);  // 30 and 31, likewise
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
    std::fill_n(table, rootSize, alphabet == Alphabet::CodeLengths ? entry(1, 0, 0, 0) : entry(1, 0, Unused, 0));
    return true;
  }
  int left = 1;
  for (unsigned bits = 1; bits <= MaxCodeBits; ++bits) {
    left = left * 2 - static_cast<int>(perLength[bits]);
    if (left < 0) return false;
  }
  if (left > 0) {
    if (alphabet == Alphabet::CodeLengths || longest != 1) return false;
    std::fill_n(table, rootSize, entry(1, 0, Unused, 0));  // the one code left out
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
      if (bits <= indexBits) {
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
          table[prefix] = entry(indexBits, secondBits, Link, static_cast<unsigned>(used));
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

std::uint64_t load64(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// A match within this call's output, which may write up to 15 bytes past
// its end (the fast loop leaves that room): a word at a time when the
// distance allows, the first two words whatever the length.
unsigned char* copyMatchFast(unsigned char* out, unsigned distance, unsigned length) {
  const unsigned char* from = out - distance;
  unsigned char* const end = out + length;
  if (distance >= 8) {
    std::memcpy(out, from, 8);
    std::memcpy(out + 8, from + 8, 8);
    if (length > 16) {
      out += 16;
      from += 16;
      do {
        std::memcpy(out, from, 8);
        out += 8;
        from += 8;
      } while (out < end);
    }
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

// Enough input for a refill, enough room for the longest match and what its
// copy may write past it.
constexpr std::ptrdiff_t FastInput = 8;
constexpr std::ptrdiff_t FastRoom = 258 + 16;

enum class Mode { Type, Stored, Copy, Table, LengthLengths, Lengths, Len, LenExtra, Dist, DistExtra, Match, Lit, Done, Bad };

}  // namespace

struct Inflater::State {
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

  // Copies `n` bytes of a match `distance` back, which reaches before this
  // call's output (`written` bytes so far) into the window: as many of the
  // first as lie there come from it, the rest from the output.
  unsigned char* copyThroughWindow(unsigned char* out, std::size_t written, unsigned distance, unsigned n) const {
    std::size_t back = distance - written;  // at most `held`
    for (; n != 0 && back != 0; --n, --back) *out++ = window[(next + WindowSize - back) % WindowSize];
    for (; n != 0; --n, ++out) *out = out[-static_cast<std::ptrdiff_t>(distance)];
    return out;
  }
  // The fast loop: while a whole literal or match, its codes at most 48
  // bits, fits in one refill of the bit buffer from at least eight bytes of
  // input, and the longest match (with its last word) fits in the room.
  // Ends between two codes, with every whole byte not yet used given back
  // to the input; returns the mode to go on in.
  Mode inflateFast(Cursor& c, const unsigned char* inEnd, const unsigned char* outStart,
                   unsigned char* outEnd) const {
    const unsigned char* in = c.in;
    unsigned char* out = c.out;
    std::uint64_t hold = c.hold;
    unsigned bits = c.bits;
    const Entry* const lit = litLen;
    const Entry* const far = dist;
    Mode next = Mode::Len;
    const auto second = [&](const Entry* table, unsigned indexBits, Entry link) {
      return table[valueOf(link) + ((hold >> indexBits) & lowBits(extraOf(link)))];
    };
    const auto peek = [&](const Entry* table, unsigned indexBits) {
      const Entry e = table[hold & lowBits(indexBits)];
      return e & Link ? second(table, indexBits, e) : e;
    };
    // Codes take at most 15 bits: the count's low six bits are the count,
    // which a shift reads as they stand.
    const auto drop = [&](Entry e) {
      hold >>= e & 63;
      bits -= e & 63;
    };
    while (inEnd - in >= FastInput && outEnd - out >= FastRoom) {
      hold |= load64(in) << bits;
      in += (63 - bits) >> 3;
      bits |= 56;
      // At least 56 bits: three literals of at most 15 bits each. The
      // literal test comes first: second-level entries are rare.
      Entry e = lit[hold & lowBits(LitLenIndexBits)];
      if (e & Literal) {
        drop(e);
        *out++ = static_cast<unsigned char>(valueOf(e));
        e = lit[hold & lowBits(LitLenIndexBits)];
        if (!(e & Literal)) continue;
        drop(e);
        *out++ = static_cast<unsigned char>(valueOf(e));
        e = lit[hold & lowBits(LitLenIndexBits)];
        if (!(e & Literal)) continue;
        drop(e);
        *out++ = static_cast<unsigned char>(valueOf(e));
        continue;
      }
      if (e & Link) {
        e = second(lit, LitLenIndexBits, e);
        if (e & Literal) {
          drop(e);
          *out++ = static_cast<unsigned char>(valueOf(e));
          continue;
        }
      }
      drop(e);
      if (e & (EndOfBlock | Unused)) {
        next = e & EndOfBlock ? Mode::Type : Mode::Bad;
        break;
      }
      const unsigned length = valueOf(e) + static_cast<unsigned>(hold & lowBits(extraOf(e)));
      drop(extraOf(e));
      const Entry d = peek(far, DistIndexBits);
      drop(d);
      if (d & Unused) {
        next = Mode::Bad;
        break;
      }
      const unsigned distance = valueOf(d) + static_cast<unsigned>(hold & lowBits(extraOf(d)));
      drop(extraOf(d));
      const auto written = static_cast<std::size_t>(out - outStart);
      if (distance <= written) {
        out = copyMatchFast(out, distance, length);
      } else if (distance - written <= held) {
        out = copyThroughWindow(out, written, distance, length);
      } else {
        next = Mode::Bad;
        break;
      }
    }
    in -= bits >> 3;
    bits &= 7;
    c = {in, out, hold & lowBits(bits), bits};
    return next;
  }
};

Inflater::Inflater() : state_(std::make_unique<State>()) {}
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
      if ((e & Link) && bitsOf(e) <= bits) e = table[valueOf(e) + ((hold >> indexBits) & lowBits(extraOf(e)))];
      if (!(e & Link) && bitsOf(e) <= bits) return e;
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
          const unsigned symbol = valueOf(e), codeBits = bitsOf(e);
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
          const Mode next = s.inflateFast(c, inEnd, outStart, outEnd);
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
        drop(bitsOf(e));
        if (e & Literal) {
          s.length = valueOf(e);
          s.mode = Mode::Lit;
        } else if (e & EndOfBlock) {
          s.mode = Mode::Type;
        } else if (e & Unused) {
          s.mode = Mode::Bad;
        } else {
          s.length = valueOf(e);
          s.extra = extraOf(e);
          s.mode = Mode::LenExtra;
        }
        break;
      }

      case Mode::LenExtra:
        if (!takeExtra(s.length)) goto leave;
        s.mode = Mode::Dist;
        break;

      case Mode::Dist: {
        const Entry e = decode(s.dist, DistIndexBits);
        if (e == 0) goto leave;
        drop(bitsOf(e));
        if (e & Unused) {
          s.mode = Mode::Bad;
          break;
        }
        s.distance = valueOf(e);
        s.extra = extraOf(e);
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
          out = s.copyThroughWindow(out, written, s.distance, n);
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
