// Document stage: owns the grammar both readers follow, each rule once: the
// token limit, the whitespace, the cut at a NUL, the declaration's expected
// attributes, where the object list starts, and which children of an object
// hold its six values. The readers differ in how they find things, never in
// what they look for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "objtable/faults.h"
#include "objtable/objtable.h"
#include "stage/row_sink.h"

namespace objtable::grammar {

// The longest element name, attribute name, attribute value or text run
// accepted; a longer one fails on the byte past the limit. It bounds what
// one token can cost, and the documents never need more.
inline constexpr std::uint32_t TokenLimit = 4096;

// The whitespace: space, line feed, tab, carriage return.
inline constexpr std::array<char, 4> Whitespace = {' ', '\n', '\t', '\r'};

constexpr bool isWhitespace(char c) noexcept {
  for (const char w : Whitespace) {
    if (c == w) return true;
  }
  return false;
}

// A value, name or declaration attribute as its users see it: up to its
// first NUL byte.
constexpr std::string_view upToNul(std::string_view s) noexcept { return s.substr(0, s.find('\0')); }

// The declaration: the first tag starts with this, and its attributes must
// be exactly these two, in this order (names and values up to a NUL).
inline constexpr std::string_view DeclarationStart = "<?xml";
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 2> DeclarationAttributes = {
    {{"version", "1.0"}, {"encoding", "utf-8"}}};

// The object list starts at the seventh '<' after the declaration; each is
// searched for from this many bytes past the one before (the first from
// just past the declaration). The search for the fifth starts two past the
// fourth, so a '<' right after the fourth is not counted.
inline constexpr std::array<std::uint8_t, 7> ListStartSkips = {0, 1, 1, 1, 2, 1, 1};

// Where a value is: the first text run of the object's child `child`
// (counted from 0), or of that child of the object's position child. Only
// places matter: no name inside the document body is ever compared.
struct ValuePlace {
  bool inPosition;
  std::uint8_t child;
};
inline constexpr std::size_t PositionChild = 1;  // the object's child that holds x and y
inline constexpr PerField<ValuePlace> ValuePlaces = {
    {{{false, 0}, {true, 0}, {true, 1}, {false, 2}, {false, 4}, {false, 6}}}};
// The one value whose element may be without text (an empty value).
inline constexpr Field MayBeEmpty = Field::Name;

// How many children an object and its position child need: up to the last
// that holds a value.
inline constexpr std::size_t ObjectChildren = [] {
  std::size_t n = PositionChild + 1;
  for (const ValuePlace& place : ValuePlaces.items) {
    if (!place.inPosition && place.child >= n) n = place.child + std::size_t{1};
  }
  return n;
}();
inline constexpr std::size_t PositionChildren = [] {
  std::size_t n = 0;
  for (const ValuePlace& place : ValuePlaces.items) {
    if (place.inPosition && place.child >= n) n = place.child + std::size_t{1};
  }
  return n;
}();

// The same places by child: the value each child of an object, or of its
// position child, holds.
inline constexpr std::array<std::optional<Field>, ObjectChildren> ObjectChildValues = [] {
  std::array<std::optional<Field>, ObjectChildren> values{};
  for (std::size_t field = 0; field < FieldCount; ++field) {
    const ValuePlace place = ValuePlaces.items[field];
    if (!place.inPosition) values[place.child] = static_cast<Field>(field);
  }
  return values;
}();
inline constexpr std::array<Field, PositionChildren> PositionChildValues = [] {
  std::array<Field, PositionChildren> values{};
  for (std::size_t field = 0; field < FieldCount; ++field) {
    const ValuePlace place = ValuePlaces.items[field];
    if (place.inPosition) values[place.child] = static_cast<Field>(field);
  }
  return values;
}();

// What an object lacks for its row, in the order both readers report it:
// too few children, then each value in the row's order, its element before
// its text. `hasText` says which values' elements have a text run.
constexpr std::optional<DocumentFault> lacking(std::size_t objectChildren, std::size_t positionChildren,
                                               const PerField<bool>& hasText) noexcept {
  if (objectChildren < ObjectChildren) return DocumentFault::MissingChild;
  for (std::size_t field = 0; field < FieldCount; ++field) {
    const ValuePlace place = ValuePlaces.items[field];
    if (place.inPosition && positionChildren <= place.child) return DocumentFault::MissingChild;
    if (!hasText.items[field] && static_cast<Field>(field) != MayBeEmpty) return DocumentFault::MissingText;
  }
  return std::nullopt;
}

}  // namespace objtable::grammar
