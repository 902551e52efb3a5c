// The table's arena and its access.
#include <cstring>
#include <stdexcept>
#include <string>

#include "library/table_storage.h"
#include "stage/grammar.h"

namespace objtable {
namespace {

constexpr std::size_t MaxValue = 0x3FFF;  // what two length bytes can say
static_assert(grammar::TokenLimit <= MaxValue, "every value the readers accept fits");
static_assert(FieldCount * (MaxValue + 3) <= RowArena::LargestPiece, "every row fits one piece of the arena");

// Copies `n` bytes; most values are a few bytes long, and a call to memcpy
// would cost more than the copy. Reads and writes only those bytes.
inline void copyValue(char* to, const char* from, std::size_t n) noexcept {
  if (n >= 8 && n <= 16) {
    std::uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4 && n < 8) {
    std::uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else if (n > 0 && n < 4) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  } else if (n > 16) {
    std::memcpy(to, from, n);
  }
}

// Both forms of the table take the same rows: a value over MaxValue comes
// only from fromObjects or a stage of the tests' own, since the readers
// accept no longer value.
void refuseOverlongValues(const Row& row) {
  const std::size_t anyLength = row.type.size() | row.posX.size() | row.posY.size() | row.orientation.size() |
                                row.player.size() | row.name.size();  // over MaxValue when one is
  if (anyLength > MaxValue) throw std::length_error("value too long for the table");
}

}  // namespace

char* RowArena::allot(std::size_t bytes) {
  if (ChunkSize - used_ < bytes) {
    if (chunks_.size() >= (std::size_t{1} << (32 - ChunkBits))) throw RowsOverflow("table over 4 GiB");
    if (!chunks_.empty()) chunks_.back().filled = static_cast<std::uint32_t>(used_);
    // The first chunk may hold a small table in a few of its pages; a
    // table that needs more chunks fills all but its last.
    chunks_.push_back({allocateMemoryBlock(ChunkSize, !chunks_.empty())});
    used_ = 0;
  }
  char* at = chunks_.back().block.get() + used_;
  used_ += bytes;
  lastSize_ = bytes;
  return at;
}

namespace row_text {

std::size_t sizeOf(const Row& row) noexcept {
  // A line break or a comma before each value.
  return FieldCount + row.type.size() + row.posX.size() + row.posY.size() + row.orientation.size() +
         row.player.size() + row.name.size();
}

char* write(char* at, const Row& row) noexcept {
  const std::string_view values[] = {row.type, row.posX, row.posY, row.orientation, row.player, row.name};
  char separator = '\n';
  for (const std::string_view value : values) {
    *at++ = separator;
    separator = ',';
    copyValue(at, value.data(), value.size());  // an empty value's data may be null: not read
    at += value.size();
  }
  return at;
}

char* writeNulEnded(char* at, const Row& row) noexcept {
  for (const std::string_view value : {row.type, row.posX, row.posY, row.orientation, row.player, row.name}) {
    copyValue(at, value.data(), value.size());
    at += value.size();
    *at++ = '\0';
  }
  return at;
}

}  // namespace row_text

void Table::Storage::addRow(const Row& row) {
  refuseOverlongValues(row);
  const std::string_view values[] = {row.type, row.posX, row.posY, row.orientation, row.player, row.name};
  std::size_t longLengths = 0;
  for (const std::string_view value : values) longLengths += value.size() >= 0x80;
  // The lengths, then the text.
  char* at = arena_.allot(std::size(values) + longLengths + row_text::sizeOf(row));
  for (const std::string_view value : values) {
    if (longLengths == 0 || value.size() < 0x80) {
      *at++ = static_cast<char>(value.size());
    } else {
      *at++ = static_cast<char>(0x80 | (value.size() & 0x7F));
      *at++ = static_cast<char>(value.size() >> 7);
    }
  }
  row_text::write(at, row);
  rows_.push_back(arena_.lastPlace());
}

void TableText::addRow(const Row& row) {
  refuseOverlongValues(row);  // and so every row fits one piece
  row_text::write(arena_.allot(row_text::sizeOf(row)), row);
  ++rows_;
}

Table::Table() noexcept = default;
Table::Table(std::unique_ptr<Storage> storage) noexcept : storage_(std::move(storage)) {}
Table::Table(Table&&) noexcept = default;
Table& Table::operator=(Table&&) noexcept = default;
Table::~Table() = default;

Table Table::fromObjects(std::span<const Object> objects) {
  auto storage = std::make_unique<Storage>();
  for (const Object& object : objects) {
    storage->addRow({object.type, object.posX, object.posY, object.orientation, object.player, object.name});
  }
  return Table(std::move(storage));
}

std::size_t Table::size() const noexcept { return storage_ ? storage_->size() : 0; }

Object Table::operator[](std::size_t index) const noexcept { return storage_->row(index); }

Object Table::at(std::size_t index) const {
  if (index >= size()) throw std::out_of_range("objtable::Table::at: index " + std::to_string(index));
  return storage_->row(index);
}

}  // namespace objtable
