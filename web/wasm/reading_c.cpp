// The C interface over objtable::readBytes and its Result: one file, so
// that a change of the Result's shape is one change here.
#include "reading_c.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/vectors.h"
#include "container/header.h"
#include "library/reading.h"
#include "objtable/objtable.h"
#include "stage/grammar.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
// A piece of the values of objtable_read_in_pieces, to the wrapper
// (objtable_wasm.js), which copies it out before the reading goes on.
EM_JS(void, objtable_values_filled, (const unsigned char* at, size_t size, size_t rows),
      { Module["onValues"](at, size, rows); });
#else
// Built natively for the equality run, which reads through objtable_read.
extern "C" void objtable_values_filled(const unsigned char*, size_t, size_t) {}
#endif

struct objtable_check {
  std::vector<objtable::Finding> findings;
};

namespace {
class ColumnMaker;
}

// Leaves the elements a vector is resized to unset: every one is written
// before it is read, and clearing the values would cost a tenth of the read.
template <typename T>
struct LeftUnset : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = LeftUnset<U>;
  };
  LeftUnset() = default;
  template <typename U>
  LeftUnset(const LeftUnset<U>&) noexcept {}
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};
template <typename T>
using Filled = std::vector<T, LeftUnset<T>>;

// The view's columns of a reading, made in the pass that joins its values:
// where each value starts, the three numbers, and the types and players
// numbered in order of first appearance (distinct by their bytes).
struct ViewColumns {
  std::vector<std::uint32_t> starts;  // of value k (6 a row), one past the last value's NUL at the end
  std::vector<double> x, y, angle;     // NaN where the value is not a plain decimal: see `unparsed`
  std::vector<std::int32_t> type, player;
  std::vector<std::uint32_t> typeFirst, playerFirst;  // the value index of each one's first appearance
  std::vector<std::uint32_t> unparsed;                // value indices of numbers left to the page's rule
};

struct objtable_reading {
  objtable::Result result;
  std::string message;
  // The values: in one block as objtable_read joins them, or where a read
  // for the view wrote them as they came, in the arena's pieces.
  Filled<unsigned char> values;
  objtable::RowArena valueArena;
  std::vector<std::string_view> valuePieces;  // in order, none empty
  std::size_t valuesSize = 0;
  ViewColumns columns;
  std::size_t rowCount = 0;
  // Memory ran out while this interface copied the result out.
  bool outOfMemory = false;
  // The rows of objtable_reading_of_values, in place of the result's.
  std::optional<objtable::Table> rows;
  // Columns of rows read elsewhere, made as their pieces come
  // (objtable_columns_begin).
  std::unique_ptr<ColumnMaker> maker;

  const objtable::Table& table() const noexcept { return rows ? *rows : result.table(); }
};

struct objtable_comparison {
  std::size_t rows = 0;
  std::string values;
};

namespace {

using namespace objtable;

// The name of `value` from `names`, one per enumerator in order: a list of
// any other length does not compile, and a value past its end (never made
// by the library) has no name.
template <std::size_t Count, typename Enum, std::size_t N>
const char* nameIn(const char* const (&names)[N], Enum value) noexcept {
  static_assert(N == Count, "one name for each enumerator");
  const auto index = static_cast<std::size_t>(value);
  return index < N ? names[index] : "";
}

const char* nameOf(Outcome outcome) noexcept {
  constexpr const char* names[] = {"Table", "OpenFailed", "ContainerRejected", "DocumentError", "NotRead"};
  return nameIn<OutcomeCount>(names, outcome);
}

const char* nameOf(Rejection rejection) noexcept {
  constexpr const char* names[] = {"", "HeaderCheckFailed", "StreamFailed", "OutOfMemory", "TableTooLarge",
                                   "InternalFault"};
  return nameIn<RejectionCount>(names, rejection);
}

const char* nameOf(HeaderCheck check) noexcept {
  constexpr const char* names[] = {"Passed",
                                   "FirstMagic",
                                   "FirstVersion",
                                   "SecondMagic",
                                   "SecondVersion",
                                   "SecondBlockFirstValue",
                                   "SecondBlockSecondValue",
                                   "SecondBlockThirdValue",
                                   "ThirdMagic",
                                   "ThirdVersion",
                                   "FormatMagic",
                                   "SectionLength",
                                   "HeaderCutShort"};
  return nameIn<HeaderCheckCount>(names, check);
}

const char* nameOf(StreamFault fault) noexcept {
  constexpr const char* names[] = {"Corrupt",        "CutShort",         "LargerThanClaimed",
                                   "ChecksumFailed", "PresetDictionary", "ReadFailed"};
  return nameIn<StreamFaultCount>(names, fault);
}

const char* nameOf(DocumentFault fault) noexcept {
  constexpr const char* names[] = {"NoDeclaration", "WrongDeclaration", "ListNotFound", "ListCutOff",
                                   "UnexpectedTag", "EndTagMismatch",   "TokenTooLong", "TextCutOff",
                                   "MissingChild",  "MissingText"};
  return nameIn<DocumentFaultCount>(names, fault);
}

// A plain decimal of at most 15 digits (an optional sign, digits with at
// most one point, at least one digit): both the mantissa and the power of
// ten are exact doubles, so one division rounds as the page's Number()
// does. Anything else is left to the page.
bool plainNumber(std::string_view text, double& out) noexcept {
  constexpr double PowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const std::size_t size = text.size();
  std::size_t at = 0;
  bool negative = false;
  if (at < size && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const std::size_t first = at;
  // The digits as an integer (exact: at most 15 of them), then one division.
  std::uint64_t mantissa = 0;
  std::size_t point = size;  // where the point is; none yet
  for (; at < size; ++at) {
    const unsigned digit = static_cast<unsigned char>(text[at]) - unsigned{'0'};
    if (digit < 10) {
      mantissa = mantissa * 10 + digit;  // wraps past 19 digits, refused below
    } else if (text[at] == '.' && point == size) {
      point = at;
    } else {
      return false;
    }
  }
  const std::size_t digits = size - first - (point != size);
  if (digits == 0 || digits > 15) return false;
  const double value = static_cast<double>(mantissa) / PowersOfTen[point == size ? 0 : size - point - 1];
  out = negative ? -value : value;
  return true;
}

// Whether two short values hold the same bytes, without a call out of the
// module (WebAssembly's memcmp is a loop of its own).
inline bool sameBytes(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  std::size_t i = 0;
  for (; i + 8 <= a.size(); i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) return false;
  }
  for (; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Numbers distinct values in order of first appearance, by an open hash
// of their bytes. It keeps a copy of each, so that the values it is given
// may go once numbered (a piece of rows read elsewhere).
class Distinct {
 public:
  std::int32_t index(std::string_view value, std::uint32_t valueIndex, std::vector<std::uint32_t>& first) {
    // Maps often list one kind after another.
    if (!begins_.empty() && sameBytes(value, key(lastIndex_))) return lastIndex_;
    std::size_t slot = hashOf(value) & (slots_.size() - 1);
    for (; slots_[slot] != 0; slot = (slot + 1) & (slots_.size() - 1)) {
      const auto k = static_cast<std::int32_t>(slots_[slot] - 1);
      if (sameBytes(key(k), value)) return lastIndex_ = k;
    }
    begins_.push_back(bytes_.size());
    bytes_.append(value);
    first.push_back(valueIndex);
    slots_[slot] = static_cast<std::uint32_t>(begins_.size());
    if (begins_.size() * 2 > slots_.size()) grow();
    return lastIndex_ = static_cast<std::int32_t>(begins_.size() - 1);
  }

 private:
  // Eight bytes a step, the last few one by one.
  static std::uint32_t hashOf(std::string_view value) noexcept {
    constexpr std::uint64_t Multiplier = 0xFF51AFD7ED558CCDu;
    std::uint64_t hash = 0x9E3779B97F4A7C15u ^ value.size();
    std::size_t i = 0;
    for (; i + 8 <= value.size(); i += 8) {
      std::uint64_t word;
      std::memcpy(&word, value.data() + i, 8);
      hash = (hash ^ word) * Multiplier;
    }
    std::uint64_t tail = 0;
    for (; i < value.size(); ++i) tail = tail << 8 | static_cast<unsigned char>(value[i]);
    hash = (hash ^ tail) * Multiplier;
    return static_cast<std::uint32_t>(hash >> 32 ^ hash);
  }
  std::string_view key(std::int32_t k) const noexcept {
    const auto at = static_cast<std::size_t>(k);
    const std::size_t end = at + 1 < begins_.size() ? begins_[at + 1] : bytes_.size();
    return std::string_view(bytes_).substr(begins_[at], end - begins_[at]);
  }
  void grow() {
    slots_.assign(slots_.size() * 2, 0);
    for (std::size_t k = 0; k < begins_.size(); ++k) {
      std::size_t slot = hashOf(key(static_cast<std::int32_t>(k))) & (slots_.size() - 1);
      while (slots_[slot] != 0) slot = (slot + 1) & (slots_.size() - 1);
      slots_[slot] = static_cast<std::uint32_t>(k + 1);
    }
  }

  std::vector<std::uint32_t> slots_ = std::vector<std::uint32_t>(64);  // a key's index + 1; 0 for none
  std::string bytes_;                 // every key's bytes, one after another
  std::vector<std::size_t> begins_;  // where each key starts in them
  std::int32_t lastIndex_ = 0;
};

// Copies a row's six values into `to`, each followed by a NUL; returns the
// bytes written. One copy where they lie one after another with one byte
// between (as the table keeps them), else one for each.
std::size_t copyRow(unsigned char* to, const std::string_view (&values)[FieldCount]) noexcept {
  bool adjacent = !values[0].empty();
  for (std::size_t j = 1; adjacent && j < FieldCount; ++j) {
    adjacent = values[j].data() == values[j - 1].data() + values[j - 1].size() + 1;
  }
  std::size_t at = 0;
  if (adjacent) {
    const std::string_view& last = values[FieldCount - 1];
    std::memcpy(to, values[0].data(), static_cast<std::size_t>(last.data() + last.size() - values[0].data()));
    for (const std::string_view value : values) {
      at += value.size();
      to[at++] = 0;
    }
    return at;
  }
  for (const std::string_view value : values) {
    if (!value.empty()) std::memcpy(to + at, value.data(), value.size());
    at += value.size();
    to[at++] = 0;
  }
  return at;
}

// The values of every row into one block, each followed by a NUL: one walk
// over the rows, one copy of each row.
void joinValues(const Table& table, objtable_reading& out) {
  const std::size_t rows = table.size();
  std::size_t size = 0;
  for (std::size_t i = 0; i < rows; ++i) {
    const Object o = table[i];
    size += o.type.size() + o.posX.size() + o.posY.size() + o.orientation.size() + o.player.size() + o.name.size() +
            FieldCount;  // a NUL after each
  }
  out.values.resize(size);
  unsigned char* const block = out.values.data();
  std::size_t at = 0;
  for (std::size_t i = 0; i < rows; ++i) {
    const Object o = table[i];
    const std::string_view values[FieldCount] = {o.type, o.posX, o.posY, o.orientation, o.player, o.name};
    at += copyRow(block + at, values);
  }
  out.rowCount = rows;
  out.valuesSize = size;
  if (size != 0) out.valuePieces = {std::string_view(reinterpret_cast<const char*>(block), size)};
}

// The view's columns, made from each row's values as they come: those of
// a reading here, or of rows another module read (handed over in pieces).
class ColumnMaker {
 public:
  explicit ColumnMaker(ViewColumns& columns) noexcept : c_(columns) {}

  // Room in the columns for the rows a document of `inflatedSize` bytes
  // (the header's claim) holds at the usual size of an object, so that
  // they are not copied as they grow: memory only reserved, not touched.
  // A claim that would reserve much is left to growth.
  void reserveFor(std::uint32_t inflatedSize) noexcept {
    constexpr std::size_t UsualObjectBytes = 256, MostRows = std::size_t{1} << 22;
    const std::size_t rows = std::min<std::size_t>(inflatedSize / UsualObjectBytes, MostRows);
    try {
      c_.starts.reserve(rows * FieldCount + 1);
      for (auto* column : {&c_.x, &c_.y, &c_.angle}) column->reserve(rows);
      c_.type.reserve(rows);
      c_.player.reserve(rows);
    } catch (const std::bad_alloc&) {
      c_ = {};
    }
  }

  // The next row: its values, each followed by a NUL, kept right after
  // those of the rows before.
  void add(const std::string_view (&values)[FieldCount]) {
    const auto k = static_cast<std::uint32_t>(rows_ * FieldCount);  // the row's first value's index
    for (const std::string_view value : values) {
      c_.starts.push_back(static_cast<std::uint32_t>(written_));
      written_ += value.size() + 1;
    }
    const auto field = [&](Field f) { return k + static_cast<std::uint32_t>(f); };
    const auto valueOf = [&](Field f) { return values[static_cast<std::size_t>(f)]; };
    c_.type.push_back(types_.index(valueOf(Field::Type), field(Field::Type), c_.typeFirst));
    c_.player.push_back(players_.index(valueOf(Field::Player), field(Field::Player), c_.playerFirst));
    const std::pair<Field, std::vector<double>*> numbers[] = {
        {Field::PosX, &c_.x}, {Field::PosY, &c_.y}, {Field::Orientation, &c_.angle}};
    for (const auto& [f, column] : numbers) {
      double number;
      if (!plainNumber(valueOf(f), number)) {
        number = std::numeric_limits<double>::quiet_NaN();
        c_.unparsed.push_back(field(f));
      }
      column->push_back(number);
    }
    ++rows_;
  }

  std::size_t rows() const noexcept { return rows_; }
  // The bytes of every row's values so far.
  std::size_t written() const noexcept { return written_; }
  // The end of the last value, after the starts of all.
  void endStarts() { c_.starts.push_back(static_cast<std::uint32_t>(written_)); }

 private:
  ViewColumns& c_;
  Distinct types_, players_;
  std::size_t rows_ = 0;
  std::size_t written_ = 0;
};

// The values of one row written at `to`, each followed by a NUL
// (row_text::sizeOf(row) bytes), as `kept` views of them.
void keepRow(char* to, const Row& row, std::string_view (&kept)[FieldCount]) noexcept {
  row_text::writeNulEnded(to, row);
  std::size_t at = 0;
  const std::string_view values[FieldCount] = {row.type, row.posX, row.posY, row.orientation, row.player, row.name};
  for (std::size_t j = 0; j < FieldCount; ++j) {
    kept[j] = std::string_view(to + at, values[j].size());
    at += values[j].size() + 1;
  }
}

// The rows of a reading for the view, kept as the view takes them while
// they are read, with no table between: each value followed by a NUL in
// an arena whose pieces never move, the columns made from each row as it
// comes.
class ViewRows final : public detail::KeptRows {
 public:
  // The values go to `arena`, the columns to `columns`.
  ViewRows(RowArena& arena, ViewColumns& columns) noexcept : arena_(arena), columns_(columns) {}

  void reserveFor(std::uint32_t inflatedSize) noexcept { columns_.reserveFor(inflatedSize); }

  bool listFound() const noexcept override { return listFound_; }
  std::size_t size() const noexcept override { return columns_.rows(); }
  void beginTable() override { listFound_ = true; }

  void addRow(const Row& row) override {
    const std::size_t bytes = row_text::sizeOf(row);
    std::string_view kept[FieldCount];
    keepRow(arena_.allot(bytes), row, kept);
    columns_.add(kept);
  }

  // The arena's pieces of values in order, their size in all, and the end
  // of the last value in `starts`.
  void finish(std::vector<std::string_view>& pieces, std::size_t& size) {
    arena_.forEachFilled([&](std::string_view piece) {
      if (!piece.empty()) pieces.push_back(piece);
    });
    size = columns_.written();
    columns_.endStarts();
  }

 private:
  RowArena& arena_;
  ColumnMaker columns_;
  bool listFound_ = false;
};

// The rows of a reading whose columns are made elsewhere: each value
// followed by a NUL in one buffer, handed out (objtable_values_filled)
// whenever the next row would not fit, and once more at the end, so that
// the reading holds one piece however many rows it reads.
class PiecedRows final : public detail::KeptRows {
 public:
  // The reader takes no value longer than a token.
  static constexpr std::size_t Capacity = RowArena::LargestPiece;
  static_assert(FieldCount * (grammar::TokenLimit + 1) <= Capacity, "every row fits the buffer");

  PiecedRows() : buffer_(Capacity) {}

  bool listFound() const noexcept override { return listFound_; }
  std::size_t size() const noexcept override { return rows_; }
  void beginTable() override { listFound_ = true; }

  void addRow(const Row& row) override {
    const std::size_t bytes = row_text::sizeOf(row);
    if (Capacity - used_ < bytes) handOut();
    row_text::writeNulEnded(buffer_.data() + used_, row);
    used_ += bytes;
    ++pieceRows_;
    ++rows_;
  }

  // The rows not yet handed out.
  void handOut() {
    if (pieceRows_ != 0) objtable_values_filled(reinterpret_cast<const unsigned char*>(buffer_.data()), used_, pieceRows_);
    used_ = 0;
    pieceRows_ = 0;
  }

 private:
  Filled<char> buffer_;
  std::size_t used_ = 0;
  std::size_t pieceRows_ = 0;  // the rows in the buffer
  std::size_t rows_ = 0;
  bool listFound_ = false;
};

// The six values of each row of objtable_comparison_values.
void joinDifferences(const std::vector<Difference>& differences, objtable_comparison& out) {
  constexpr std::array<const char*, 3> kinds{"added", "removed", "changed"};
  constexpr std::array<const char*, FieldCount> fields{"type", "pos_x", "pos_y", "orientation", "player", "name"};
  const auto row = [&](const Difference& d, std::string_view field, std::string_view old, std::string_view now) {
    const std::string before = d.before ? std::to_string(*d.before) : "";
    const std::string after = d.after ? std::to_string(*d.after) : "";
    for (const std::string_view value : {std::string_view(kinds[static_cast<std::size_t>(d.kind)]),
                                         std::string_view(before), std::string_view(after), field, old, now}) {
      out.values.append(value);
      out.values.push_back('\0');
    }
    ++out.rows;
  };
  for (const Difference& d : differences) {
    if (d.kind != DifferenceKind::Changed) row(d, "", "", "");
    for (const FieldChange& change : d.fields) {
      row(d, fields[static_cast<std::size_t>(change.field)], change.oldValue, change.newValue);
    }
  }
}

// An Object's values in document order.
constexpr std::string_view Object::*Members[FieldCount] = {&Object::type,        &Object::posX,   &Object::posY,
                                                          &Object::orientation, &Object::player, &Object::name};

// Calls found(offset) for each NUL in `text` in order, while it returns
// true. A vector at a time: the values are short, and a search call per
// value would cost more than their bytes do.
template <typename Found>
void forEachNul(std::string_view text, const Found& found) {
  std::size_t at = 0;
  if constexpr (vectors::HasNarrow) {
    using Vectors = vectors::Narrow;
    for (; at + Vectors::Width <= text.size(); at += Vectors::Width) {
      for (std::uint32_t nuls = Vectors::equalTo(text.data() + at, '\0'); nuls != 0; nuls &= nuls - 1) {
        if (!found(at + static_cast<std::size_t>(std::countr_zero(nuls)))) return;
      }
    }
  }
  for (; at < text.size(); ++at) {
    if (text[at] == '\0' && !found(at)) return;
  }
}

}  // namespace

extern "C" {

namespace {

// How a reading keeps its rows: as a table, for the view with its columns,
// or handed out in pieces.
enum class Keeping { Table, ForView, InPieces };

objtable_reading* readWith(const unsigned char* bytes, size_t size, Keeping keeping) {
  std::unique_ptr<objtable_reading> reading;
  try {
    reading = std::make_unique<objtable_reading>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  const std::span<const unsigned char> container(bytes, bytes == nullptr ? 0 : size);
  try {
    if (keeping == Keeping::InPieces) {
      PiecedRows rows;
      reading->result = detail::readBytes(container, DocumentText::DefaultWindowSize, scanObjectTable, rows);
      const Outcome outcome = reading->result.outcome();
      if (outcome == Outcome::Table || outcome == Outcome::DocumentError) {
        rows.handOut();
        reading->rowCount = rows.size();
      }
    } else if (keeping == Keeping::ForView) {
      ViewRows rows(reading->valueArena, reading->columns);
      rows.reserveFor(checkHeader(container.first(std::min(container.size(), ContainerHeader::Size))).inflatedSize);
      reading->result = detail::readBytes(container, DocumentText::DefaultWindowSize, scanObjectTable, rows);
      const Outcome outcome = reading->result.outcome();
      if (outcome == Outcome::Table || outcome == Outcome::DocumentError) {
        rows.finish(reading->valuePieces, reading->valuesSize);
        reading->rowCount = rows.size();
      } else {
        reading->valueArena = {};  // the stream failed after some rows: none count
        reading->columns = {};
      }
    } else {
      reading->result = objtable::readBytes(std::as_bytes(container));
      joinValues(reading->result.table(), *reading);
    }
    const bool keptHere = keeping != Keeping::Table && reading->result.outcome() == Outcome::Table;
    reading->message = keptHere ? detail::readMessage(reading->rowCount) : reading->result.message();
  } catch (const std::bad_alloc&) {
    reading->outOfMemory = true;
    reading->values = {};
    reading->valueArena = {};
    reading->valuePieces = {};
    reading->valuesSize = 0;
    reading->columns = {};
    reading->message.clear();
  }
  return reading.release();
}

}  // namespace

objtable_reading* objtable_read(const unsigned char* bytes, size_t size) {
  return readWith(bytes, size, Keeping::Table);
}

objtable_reading* objtable_read_for_view(const unsigned char* bytes, size_t size) {
  return readWith(bytes, size, Keeping::ForView);
}

objtable_reading* objtable_read_in_pieces(const unsigned char* bytes, size_t size) {
  return readWith(bytes, size, Keeping::InPieces);
}

objtable_reading* objtable_columns_begin(void) {
  try {
    auto reading = std::make_unique<objtable_reading>();
    reading->maker = std::make_unique<ColumnMaker>(reading->columns);
    return reading.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int objtable_columns_add(objtable_reading* r, const unsigned char* piece, size_t size, size_t rows) {
  if (rows == 0) return size == 0;
  const std::string_view all(reinterpret_cast<const char*>(piece), piece == nullptr ? 0 : size);
  std::string_view values[FieldCount];
  std::size_t value = 0, start = 0, added = 0;  // values found in the row, where the next starts, rows added
  try {
    forEachNul(all, [&](std::size_t end) {
      values[value++] = all.substr(start, end - start);
      start = end + 1;
      if (value < FieldCount) return true;
      r->maker->add(values);
      value = 0;
      return ++added < rows;
    });
  } catch (const std::bad_alloc&) {
    return 0;
  }
  r->rowCount = r->maker->rows();
  return added == rows && value == 0 && start == size;
}

void objtable_columns_clear(objtable_reading* r) {
  ViewColumns& c = r->columns;
  for (auto* column : {&c.starts, &c.typeFirst, &c.playerFirst, &c.unparsed}) column->clear();
  for (auto* column : {&c.x, &c.y, &c.angle}) column->clear();
  c.type.clear();
  c.player.clear();
}

// Taken back into its owner, which ends it.
void objtable_free(objtable_reading* reading) { std::unique_ptr<objtable_reading>{reading}; }

objtable_check* objtable_check_bytes(const unsigned char* bytes, size_t size) {
  try {
    auto check = std::make_unique<objtable_check>();
    const CheckResult result = checkBytes(
        std::as_bytes(std::span(reinterpret_cast<const char*>(bytes), bytes == nullptr ? 0 : size)));
    if (result) check->findings = result.findings();
    return check.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void objtable_check_free(objtable_check* check) { std::unique_ptr<objtable_check>{check}; }

size_t objtable_finding_count(const objtable_check* c) { return c->findings.size(); }

const char* objtable_finding_severity(const objtable_check* c, size_t i) {
  return c->findings[i].severity == Severity::Error ? "error" : "warning";
}

const char* objtable_finding_kind(const objtable_check* c, size_t i) {
  return findingKindName(c->findings[i].kind).data();  // the names are string literals
}

const char* objtable_finding_message(const objtable_check* c, size_t i) { return c->findings[i].message.c_str(); }

double objtable_finding_line(const objtable_check* c, size_t i) { return static_cast<double>(c->findings[i].line); }

double objtable_finding_column(const objtable_check* c, size_t i) {
  return static_cast<double>(c->findings[i].column);
}

double objtable_finding_object(const objtable_check* c, size_t i) {
  const auto object = c->findings[i].object;
  return object ? static_cast<double>(*object) : -1;
}

const char* objtable_outcome(const objtable_reading* r) {
  return r->outOfMemory ? nameOf(Outcome::ContainerRejected) : nameOf(r->result.outcome());
}

const char* objtable_rejection(const objtable_reading* r) {
  if (r->outOfMemory) return nameOf(Rejection::OutOfMemory);
  return r->result.outcome() == Outcome::ContainerRejected ? nameOf(r->result.rejection()) : "";
}

const char* objtable_detail(const objtable_reading* r) {
  if (r->outOfMemory) return "";
  if (const auto check = r->result.headerCheck()) return nameOf(*check);
  if (const auto fault = r->result.streamFault()) return nameOf(*fault);
  return "";
}

const char* objtable_fault(const objtable_reading* r) {
  if (r->outOfMemory) return "";
  const auto fault = r->result.documentFault();
  return fault ? nameOf(*fault) : "";
}

double objtable_offset(const objtable_reading* r) {
  if (r->outOfMemory) return 0;
  return static_cast<double>(r->result.documentOffset().value_or(0));
}

double objtable_line(const objtable_reading* r) {
  if (r->outOfMemory) return 0;
  return static_cast<double>(r->result.documentLine().value_or(0));
}

double objtable_column(const objtable_reading* r) {
  if (r->outOfMemory) return 0;
  return static_cast<double>(r->result.documentColumn().value_or(0));
}

double objtable_object(const objtable_reading* r) {
  if (r->outOfMemory || !r->result.documentObject()) return -1;
  return static_cast<double>(*r->result.documentObject());
}

const char* objtable_message(const objtable_reading* r) {
  return r->outOfMemory ? "container rejected: out of memory" : r->message.c_str();
}

size_t objtable_row_count(const objtable_reading* r) { return r->outOfMemory ? 0 : r->rowCount; }

size_t objtable_value_piece_count(const objtable_reading* r) { return r->valuePieces.size(); }

const unsigned char* objtable_value_piece(const objtable_reading* r, size_t i) {
  return reinterpret_cast<const unsigned char*>(r->valuePieces[i].data());
}

size_t objtable_value_piece_size(const objtable_reading* r, size_t i) { return r->valuePieces[i].size(); }

const uint32_t* objtable_starts(const objtable_reading* r) { return r->columns.starts.data(); }
const double* objtable_numbers(const objtable_reading* r, int field) {
  const ViewColumns& c = r->columns;
  return field == 0 ? c.x.data() : field == 1 ? c.y.data() : c.angle.data();
}
const int32_t* objtable_types(const objtable_reading* r) { return r->columns.type.data(); }
const int32_t* objtable_players(const objtable_reading* r) { return r->columns.player.data(); }
size_t objtable_type_count(const objtable_reading* r) { return r->columns.typeFirst.size(); }
const uint32_t* objtable_type_firsts(const objtable_reading* r) { return r->columns.typeFirst.data(); }
size_t objtable_player_count(const objtable_reading* r) { return r->columns.playerFirst.size(); }
const uint32_t* objtable_player_firsts(const objtable_reading* r) { return r->columns.playerFirst.data(); }
size_t objtable_unparsed_count(const objtable_reading* r) { return r->columns.unparsed.size(); }
const uint32_t* objtable_unparsed(const objtable_reading* r) { return r->columns.unparsed.data(); }

size_t objtable_values_size(const objtable_reading* r) { return r->valuesSize; }

objtable_comparison* objtable_compare(const objtable_reading* before, const objtable_reading* after) {
  try {
    auto comparison = std::make_unique<objtable_comparison>();
    joinDifferences(objtable::compare(before->table(), after->table()), *comparison);
    return comparison.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

objtable_reading* objtable_reading_of_values(const unsigned char* values, size_t size, size_t count) {
  const std::string_view all(reinterpret_cast<const char*>(values), values == nullptr ? 0 : size);
  try {
    std::vector<Object> objects(count);
    const std::size_t wanted = count * FieldCount;
    std::size_t value = 0, start = 0;  // the values found, and where the next one starts
    if (wanted > 0) forEachNul(all, [&](std::size_t end) {
      objects[value / FieldCount].*Members[value % FieldCount] = all.substr(start, end - start);
      start = end + 1;
      return ++value < wanted;
    });
    if (value < wanted) return nullptr;
    auto reading = std::make_unique<objtable_reading>();
    reading->rows = Table::fromObjects(objects);
    return reading.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::length_error&) {  // a value longer than any a reading holds
    return nullptr;
  }
}

void objtable_comparison_free(objtable_comparison* comparison) { std::unique_ptr<objtable_comparison>{comparison}; }

size_t objtable_comparison_row_count(const objtable_comparison* c) { return c->rows; }

const unsigned char* objtable_comparison_values(const objtable_comparison* c) {
  return reinterpret_cast<const unsigned char*>(c->values.data());
}

size_t objtable_comparison_values_size(const objtable_comparison* c) { return c->values.size(); }

const char* objtable_library_version(void) { return objtable::version(); }

const char* objtable_zlib_version(void) { return zlibVersion(); }
}
