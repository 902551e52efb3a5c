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

}  // namespace

void Table::Storage::addRow(const Row& row) {
  const std::string_view values[] = {row.type, row.posX, row.posY, row.orientation, row.player, row.name};
  std::size_t valueBytes = 0;
  std::size_t anyLength = 0;  // every length or-ed: over MaxValue when one is
  std::size_t longLengths = 0;
  for (const std::string_view value : values) {
    valueBytes += value.size();
    anyLength |= value.size();
    longLengths += value.size() >= 0x80;
  }
  // Only from fromObjects: the readers accept no longer value.
  if (anyLength > MaxValue) throw std::length_error("value too long for the table");
  // The lengths, the line break and five commas, the values.
  const std::size_t bytes = std::size(values) + longLengths + std::size(values) + valueBytes;
  if (ChunkSize - used_ < bytes) {
    if (chunks_.size() >= (std::size_t{1} << (32 - ChunkBits))) throw RowsOverflow("table over 4 GiB");
    // The first chunk may hold a small table in a few of its pages; a
    // table that needs more chunks fills all but its last.
    chunks_.push_back(allocateMemoryBlock(ChunkSize, !chunks_.empty()));
    used_ = 0;
  }
  rows_.push_back(static_cast<std::uint32_t>(((chunks_.size() - 1) << ChunkBits) | used_));
  char* at = chunks_.back().get() + used_;
  for (const std::string_view value : values) {
    if (longLengths == 0 || value.size() < 0x80) {
      *at++ = static_cast<char>(value.size());
    } else {
      *at++ = static_cast<char>(0x80 | (value.size() & 0x7F));
      *at++ = static_cast<char>(value.size() >> 7);
    }
  }
  char separator = '\n';
  for (const std::string_view value : values) {
    *at++ = separator;
    separator = ',';
    copyValue(at, value.data(), value.size());  // an empty value's data may be null: not read
    at += value.size();
  }
  used_ += bytes;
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
