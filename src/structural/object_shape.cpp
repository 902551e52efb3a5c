// Shapes of objects: learning one from the general reader's notes, and
// reading an object by one.
#include "structural/object_shape.h"

#include <algorithm>
#include <cstring>

#include "base/vectors.h"
#include "stage/grammar.h"
#include "structural/block_cursor.h"

namespace objtable::structural {
namespace {

// Past these an object is left to the general reader: a shape is copied
// whole when it is learned, and compared with the others.
constexpr std::size_t MaxShapeBytes = 8192;
constexpr std::size_t MaxCuts = 64;
// Objects in a row that no shape fits before shapes rest, and for how many.
constexpr std::uint32_t MissesBeforeRest = 16;
constexpr std::uint32_t RestObjects = 4096;
// Zero bytes after a shape's literals, so that a vector loaded from its last
// literal stays inside the string.
constexpr std::size_t Padding = 32;

using vectors::Narrow;
#if defined(__SSE2__)
using vectors::Avx2;
#endif

// The low `n` bits, n <= 32.
inline std::uint32_t lowBits(std::size_t n) noexcept { return static_cast<std::uint32_t>((std::uint64_t{1} << n) - 1); }

// A place in a text and the text's end. Every look at the text goes through
// here, and none reaches past the end: a vector is loaded only where the
// text holds all of it; with a Width of 0 (no vectors) every look goes
// through the C library.
template <typename Lanes>
class Bytes {
 public:
  static constexpr std::size_t Width = Lanes::Width;

  explicit Bytes(std::span<const char> text) noexcept : at_(text.data()), end_(text.data() + text.size()) {}
  // From byte `from` of `text` on (from <= its size).
  Bytes(std::span<const char> text, std::size_t from) noexcept : Bytes(text.subspan(from)) {}

  const char* at() const noexcept { return at_; }
  std::size_t left() const noexcept { return static_cast<std::size_t>(end_ - at_); }

  // Steps over the next `n` bytes when they are there and equal
  // `expected`, which must be readable for Width bytes past `n`.
  bool skipEqual(const char* expected, std::size_t n) noexcept {
    if (left() < n) return false;
    if constexpr (Width != 0) {
      if (left() - n >= Width) {  // every load below ends inside the text
        for (std::size_t i = 0; i < n; i += Width) {
          std::uint32_t differences = ~Lanes::equal(at_ + i, expected + i) & lowBits(Width);
          if (n - i < Width) differences &= lowBits(n - i);
          if (differences != 0) return false;
        }
        at_ += n;
        return true;
      }
    }
    if (std::memcmp(at_, expected, n) != 0) return false;
    at_ += n;
    return true;
  }

  // Steps to the next `Stop`; false when the text holds none.
  template <char Stop>
  bool skipTo() noexcept {
    if constexpr (Width != 0) {
      while (left() >= Width) {
        if (const std::uint32_t hits = Lanes::equalTo(at_, Stop)) {
          at_ += __builtin_ctz(hits);
          return true;
        }
        at_ += Width;
      }
    }
    const void* hit = std::memchr(at_, Stop, left());
    if (hit == nullptr) return false;
    at_ = static_cast<const char*>(hit);
    return true;
  }

  // A run or an attribute value found after a literal: where it begins,
  // and where it ends or, when it is cut, its first NUL; `from` is null when
  // the literal differs, no stop follows or the run is over the limit.
  struct Run {
    const char* from = nullptr;
    const char* end = nullptr;
  };

  // Steps over the piece's literal when the next bytes equal `expected`
  // (as skipEqual), then to the next `Stop`, and returns the bytes between.
  // The literal's last vector, which the piece places for this width, is
  // also searched for the stop, so a short run costs no load of its own.
  template <char Stop, bool CutAtNul>
  Run skipLiteralAndRun(const char* expected, const ObjectShape::Piece& piece) noexcept {
    const std::size_t n = piece.literalSize;
    if constexpr (Width != 0) {
      if (left() >= n + Width) {  // every load below ends inside the text
        for (std::size_t i = 0; i < piece.lastVectorAt; i += Width) {
          if ((~Lanes::equal(at_ + i, expected + i) & lowBits(Width)) != 0) return {};
        }
        const char* const vector = at_ + piece.lastVectorAt;
        if ((~Lanes::equal(vector, expected + piece.lastVectorAt) & piece.literalMask) != 0) return {};
        const std::uint32_t after = lowBits(Width) & ~piece.literalMask;
        if (const std::uint32_t stops = Lanes::equalTo(vector, Stop) & after) {
          // Shorter than a vector, so within the limit.
          const char* const from = at_ + n;
          at_ = vector + __builtin_ctz(stops);
          if constexpr (!CutAtNul) return {from, at_};
          const std::uint32_t nuls = Lanes::equalTo(vector, '\0') & after & ((stops & (0u - stops)) - 1);
          return {from, nuls != 0 ? vector + __builtin_ctz(nuls) : at_};
        }
        const char* const from = at_ + n;
        at_ = vector + Width;
        return runTo<Stop, CutAtNul>(from);
      }
    }
    if (!skipEqual(expected, n)) return {};
    return runTo<Stop, CutAtNul>(at_);
  }

  // The next '<' when it lies in the vector at the place with the byte
  // after it, which is not '/': where the next object begins. Null when the
  // vector does not show it.
  const char* nextObject() const noexcept {
    if constexpr (Width != 0) {
      if (left() >= Width) {
        if (const std::uint32_t opens = Lanes::equalTo(at_, '<') & lowBits(Width - 1)) {
          const char* const open = at_ + __builtin_ctz(opens);
          return open[1] != '/' ? open : nullptr;
        }
      }
    }
    return nullptr;
  }

  // The bytes from `from` (behind the place) up to the place or to the
  // first NUL among them.
  std::string_view upToNulFrom(const char* from) const noexcept {
    const auto size = static_cast<std::size_t>(at_ - from);
    if constexpr (Width != 0) {
      if (size <= Width && static_cast<std::size_t>(end_ - from) >= Width) {
        const std::uint32_t nuls = Lanes::equalTo(from, '\0') & lowBits(size);
        return {from, nuls != 0 ? static_cast<std::size_t>(__builtin_ctz(nuls)) : size};
      }
    }
    return grammar::upToNul({from, size});
  }

 private:
  template <char Stop, bool CutAtNul>
  Run runTo(const char* from) noexcept {
    if (!skipTo<Stop>() || static_cast<std::size_t>(at_ - from) > grammar::TokenLimit) return {};
    return {from, CutAtNul ? from + upToNulFrom(from).size() : at_};
  }

  const char* at_;
  const char* end_;
};

// The bytes a text run can begin with: the content's whitespace skip stops
// on none of the others, and a '<' would be no run at all.
bool startsRun(char c) noexcept { return !grammar::isWhitespace(c) && c != '<'; }

// Reads the object at the start of `text` as `shape`: how many bytes it
// took, or 0 when it does not have that shape.
template <typename Lanes, bool CutAtNul>
ShapeRead readAs(const ObjectShape& shape, std::span<const char> text, Values& values, ShapeProgress& progress) {
  using Cut = ObjectShape::Cut;
  // A shape always has the other five: their object gave a row.
  if (progress.piece == 0) values[Field::Name] = {};
  Bytes<Lanes> bytes(text, progress.at);
  const char* literal = shape.literals.data() + progress.literal;
  for (std::size_t i = progress.piece; i < shape.pieces.size(); ++i) {
    const ObjectShape::Piece& piece = shape.pieces[i];
    const std::size_t n = piece.literalSize;
    const char* const pieceAt = bytes.at();
    const auto differs = [&] {
      progress = {i, static_cast<std::size_t>(pieceAt - text.data()),
                  static_cast<std::size_t>(literal - shape.literals.data())};
      return ShapeRead{};
    };
    switch (piece.cut) {
      case Cut::End: {
        if (!bytes.skipEqual(literal, n)) return differs();
        const char* const next = bytes.nextObject();
        return {static_cast<std::size_t>(bytes.at() - text.data()),
                next != nullptr ? static_cast<std::size_t>(next - text.data()) : 0};
      }
      case Cut::Run:
        if (!piece.field) {
          const auto run = bytes.template skipLiteralAndRun<'<', false>(literal, piece);
          if (run.from == nullptr || !startsRun(*run.from)) return differs();  // from <= the stop, in the text
        } else {
          const auto run = bytes.template skipLiteralAndRun<'<', CutAtNul>(literal, piece);
          if (run.from == nullptr || !startsRun(*run.from)) return differs();
          values[*piece.field] = {run.from, static_cast<std::size_t>(run.end - run.from)};
        }
        break;
      case Cut::AttributeValue:
        if (bytes.template skipLiteralAndRun<'"', false>(literal, piece).from == nullptr) return differs();
        break;
    }
    literal += n;
  }
  return {};  // not reached: every shape ends with its End piece
}

// How many pieces, literal bytes included, `a` and `b` begin with alike:
// reading by one can take up where the other gave up within them.
std::uint32_t piecesAlike(const ObjectShape& a, const ObjectShape& b) noexcept {
  std::size_t literal = 0;
  std::uint32_t alike = 0;
  for (; alike < a.pieces.size() && alike < b.pieces.size(); ++alike) {
    const ObjectShape::Piece& piece = a.pieces[alike];
    if (!(piece == b.pieces[alike]) ||
        std::memcmp(a.literals.data() + literal, b.literals.data() + literal, piece.literalSize) != 0) {
      break;
    }
    literal += piece.literalSize;
  }
  return alike;
}

#if defined(__SSE2__)
// Everything they call is compiled into them, for AVX2.
template <bool CutAtNul>
[[gnu::target("avx2"), gnu::flatten]] ShapeRead readWide(const ObjectShape& shape, std::span<const char> text,
                                                         Values& values, ShapeProgress& progress) {
  return readAs<Avx2, CutAtNul>(shape, text, values, progress);
}
#endif

// Whether the text holds a NUL, by the C library's search (vectorised in
// the native ones).
bool holdsNulBytewise(std::span<const char> text) noexcept {
  return !text.empty() && std::memchr(text.data(), '\0', text.size()) != nullptr;
}

// The same, four vectors a round: WebAssembly's C library looks a word at a
// time, a tenth of the read there.
template <typename Lanes>
bool holdsNulWith(std::span<const char> text) noexcept {
  constexpr std::size_t Step = 4 * Lanes::Width;
  std::size_t at = 0;
  for (; text.size() - at >= Step; at += Step) {
    const char* const p = text.data() + at;
    if ((Lanes::equalTo(p, '\0') | Lanes::equalTo(p + Lanes::Width, '\0') | Lanes::equalTo(p + 2 * Lanes::Width, '\0') |
         Lanes::equalTo(p + 3 * Lanes::Width, '\0')) != 0) {
      return true;
    }
  }
  return holdsNulBytewise(text.subspan(at));
}

}  // namespace

ObjectShapes::ObjectShapes(InstructionSet kernel) : holdsNul_(holdsNulBytewise) {
  switch (kernel) {
#if defined(__SSE2__)
    case InstructionSet::Avx2:
      width_ = Avx2::Width;
      readAs_[0] = readWide<false>;
      readAs_[1] = readWide<true>;
      break;
    case InstructionSet::Sse2:
#elif defined(__wasm_simd128__)
    case InstructionSet::Simd128:
      holdsNul_ = holdsNulWith<Narrow>;
#endif
      width_ = Narrow::Width;
      readAs_[0] = readAs<Narrow, false>;
      readAs_[1] = readAs<Narrow, true>;
      break;
    default:
      width_ = vectors::Bytewise::Width;
      readAs_[0] = readAs<vectors::Bytewise, false>;
      readAs_[1] = readAs<vectors::Bytewise, true>;
  }
  // All the room they will need, so that learning a shape never leaves a
  // slot half added.
  slots_.reserve(MaxShapes);
  order_.reserve(MaxShapes);
  noted_.reserve(MaxCuts);
}

ShapeRead ObjectShapes::read(std::span<const char> text, Values& values) {
  // Values are cut at a NUL only where the window holds one: it is looked
  // for once per window.
  if (!nulsKnown_) {
    nulsAhead_ = holdsNul_(text);
    nulsKnown_ = true;
  }
  const ReadAs readAs = readAs_[nulsAhead_];
  ShapeProgress progress;
  for (std::size_t i = 0; i < order_.size(); ++i) {
    const std::uint8_t slot = order_[i];
    // Where the previous shape gave up, unless this one differs before it.
    if (i != 0 && piecesAlike_[order_[i - 1]][slot] < progress.piece) progress = {};
    if (const ShapeRead read = readAs(slots_[slot], text, values, progress); read.size != 0) {
      std::rotate(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(i),
                  order_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      misses_ = 0;
      return read;
    }
  }
  if (++misses_ >= MissesBeforeRest) {
    misses_ = 0;
    resting_ = RestObjects;
  }
  return {};
}

void ObjectShapes::begin(const char* objectAt) noexcept {
  recording_ = recordNext_;
  objectAt_ = objectAt;
  noted_.clear();
}

void ObjectShapes::note(std::string_view bytes, ObjectShape::Cut cut, std::optional<Field> field) {
  if (!recording_) return;
  const std::size_t from = static_cast<std::size_t>(bytes.data() - objectAt_);
  const std::size_t after = noted_.empty() ? 0 : noted_.back().from + noted_.back().size;
  if (noted_.size() == MaxCuts || from < after || from + bytes.size() > MaxShapeBytes) {
    recording_ = false;
    return;
  }
  noted_.push_back({static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(bytes.size()), cut, field});
}

void ObjectShapes::noteRun(std::string_view run, std::optional<Field> field) { note(run, ObjectShape::Cut::Run, field); }
void ObjectShapes::noteAttributeValue(std::string_view value) {
  note(value, ObjectShape::Cut::AttributeValue, std::nullopt);
}

void ObjectShapes::learn(const char* objectEnd) {
  if (!recording_) return;
  recording_ = false;
  const std::size_t size = static_cast<std::size_t>(objectEnd - objectAt_);
  if (size > MaxShapeBytes) return;
  ObjectShape shape;
  shape.literals.reserve(size + Padding);
  std::size_t at = 0;
  const auto addPiece = [&](std::size_t literalSize, ObjectShape::Cut cut, std::optional<Field> field) {
    // The last vector of the literal for this kernel's width, and which of
    // its bytes the literal fills (at least one: every cut ends on a byte,
    // a '<' or a '"', that begins the next literal).
    const std::size_t inLast = width_ == 0 ? 0 : (literalSize - 1) % width_ + 1;
    shape.pieces.push_back({static_cast<std::uint32_t>(literalSize), cut, field,
                            static_cast<std::uint32_t>(literalSize - inLast), lowBits(inLast)});
    shape.literals.append(objectAt_ + at, literalSize);
  };
  for (const Noted& cut : noted_) {
    if (cut.from == at) return;  // not reached, by the above; the readers rely on it
    addPiece(cut.from - at, cut.cut, cut.field);
    at = cut.from + cut.size;
  }
  if (size == at) return;
  addPiece(size - at, ObjectShape::Cut::End, std::nullopt);
  shape.literals.append(Padding, '\0');

  auto known = std::find_if(order_.begin(), order_.end(), [&](std::uint8_t slot) { return slots_[slot] == shape; });
  if (known == order_.end()) {
    // A new shape, in a free slot or in that of the least recently used.
    std::uint8_t slot;
    if (slots_.size() < MaxShapes) {
      slot = static_cast<std::uint8_t>(slots_.size());
      slots_.push_back(std::move(shape));
      order_.push_back(slot);
    } else {
      slot = order_.back();
      slots_[slot] = std::move(shape);
    }
    for (std::uint8_t other = 0; other < slots_.size(); ++other) {
      piecesAlike_[slot][other] = piecesAlike_[other][slot] = piecesAlike(slots_[slot], slots_[other]);
    }
    known = std::find(order_.begin(), order_.end(), slot);
  }
  std::rotate(order_.begin(), known, known + 1);
}

std::optional<std::size_t> nextObjectAt(std::span<const char> text) noexcept {
  Bytes<Narrow> bytes(text);
  if (!bytes.template skipTo<'<'>() || bytes.left() < 2 || bytes.at()[1] == '/') return std::nullopt;
  return static_cast<std::size_t>(bytes.at() - text.data());
}

}  // namespace objtable::structural
