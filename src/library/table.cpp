// The table's arena and its access.
#include <cstring>
#include <stdexcept>
#include <string>

#include "library/table_storage.h"
#include "text/uninitialized_array.h"

namespace objtable {
namespace {

constexpr std::size_t MaxValue = 0x3FFF;  // what two length bytes can say

std::size_t lengthBytes(std::size_t length) noexcept { return length < 0x80 ? 1 : 2; }

}  // namespace

void Table::Storage::addRow(const Row& row) {
  const std::string_view values[] = {row.type, row.posX, row.posY, row.orientation, row.player, row.name};
  std::size_t bytes = 0;
  for (const std::string_view value : values) {
    // The readers accept no token over 4096 bytes.
    if (value.size() > MaxValue) throw std::length_error("value too long for the table");
    bytes += lengthBytes(value.size()) + value.size();
  }
  if (ChunkSize - used_ < bytes) {
    if (chunks_.size() >= (std::size_t{1} << (32 - ChunkBits))) throw std::length_error("table over 4 GiB");
    chunks_.push_back(text::uninitializedArray<char>(ChunkSize));
    used_ = 0;
  }
  rows_.push_back(static_cast<std::uint32_t>(((chunks_.size() - 1) << ChunkBits) | used_));
  char* at = chunks_.back().get() + used_;
  for (const std::string_view value : values) {
    if (value.size() < 0x80) {
      *at++ = static_cast<char>(value.size());
    } else {
      *at++ = static_cast<char>(0x80 | (value.size() & 0x7F));
      *at++ = static_cast<char>(value.size() >> 7);
    }
    if (!value.empty()) std::memcpy(at, value.data(), value.size());
    at += value.size();
  }
  used_ += bytes;
}

Object Table::Storage::row(std::size_t index) const noexcept {
  const std::uint32_t offset = rows_[index];
  const char* at = chunks_[offset >> ChunkBits].get() + (offset & (ChunkSize - 1));
  const auto next = [&at]() {
    std::size_t length = static_cast<unsigned char>(*at++);
    if (length >= 0x80) length = (length & 0x7F) | std::size_t{static_cast<unsigned char>(*at++)} << 7;
    const std::string_view value(at, length);
    at += length;
    return value;
  };
  Object object;
  object.type = next();
  object.posX = next();
  object.posY = next();
  object.orientation = next();
  object.player = next();
  object.name = next();
  return object;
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
