// The object table. Everything is selected by position: the seventh '<'
// after the declaration, the n-th child element, the first text run. No name
// inside the document body is ever compared.
#include "reference/object_table.h"

#include <string>
#include <string_view>
#include <vector>

#include "stage/grammar.h"
#include "reference/readers.h"

namespace objtable {
namespace {

using grammar::upToNul;

void checkDeclaration(TextCursor& cursor) {
  const auto declaration = parseDeclaration(cursor);
  if (!declaration) throw FormatError{DocumentFault::NoDeclaration, cursor.position()};
  const auto& attributes = declaration->attributes;
  const auto& expected = grammar::DeclarationAttributes;
  bool same = attributes.size() == expected.size();
  for (std::size_t i = 0; same && i < expected.size(); ++i) {
    same = upToNul(attributes[i].name) == expected[i].first && upToNul(attributes[i].value) == expected[i].second;
  }
  if (!same) throw FormatError{DocumentFault::WrongDeclaration, cursor.position()};
}

// To the next '<' at least `skip` bytes on; a text that ends first was cut
// off before the list.
void advancePast(TextCursor& cursor, std::size_t skip) {
  try {
    cursor.step(skip);
  } catch (const FormatError& cut) {
    throw FormatError{DocumentFault::ListNotFound, cut.offset};
  }
  cursor.advanceToNextOpen();
  if (cursor.atEnd()) throw FormatError{DocumentFault::ListNotFound, cursor.position()};
}

// The list's '<', as grammar::ListStartSkips says.
void locateObjectList(TextCursor& cursor) {
  for (const std::size_t skip : grammar::ListStartSkips) advancePast(cursor, skip);
}

// Whether the tag under the cursor (a '<') is an end tag, which closes the
// list. A '<' that is the text's last byte means the list was cut off.
bool atEndTag(TextCursor& cursor) {
  if (!cursor.holds(2)) cursor.failAtEnd(DocumentFault::ListCutOff);
  return cursor.startsWith("</");
}

// The element a value is the first text run of, where the object has it.
const XmlNode* elementOf(const XmlNode& object, grammar::ValuePlace place) noexcept {
  const std::vector<XmlNode>& children = object.children;
  if (!place.inPosition) return place.child < children.size() ? &children[place.child] : nullptr;
  if (children.size() <= grammar::PositionChild) return nullptr;
  const std::vector<XmlNode>& inPosition = children[grammar::PositionChild].children;
  return place.child < inPosition.size() ? &inPosition[place.child] : nullptr;
}

// The object's values by their places (grammar::ValuePlaces); the 4th, 6th
// and any later children are not read. Checked whole, as grammar::lacking
// says, before any of it is handed over.
Row rowOf(const XmlNode& object, std::uint64_t objectAt) {
  PerField<std::string_view> values;
  PerField<bool> hasText;
  for (std::size_t field = 0; field < FieldCount; ++field) {
    const XmlNode* element = elementOf(object, grammar::ValuePlaces.items[field]);
    hasText.items[field] = element != nullptr && !element->texts.empty();
    if (hasText.items[field]) values.items[field] = upToNul(element->texts.front());
  }
  const std::size_t inPosition =
      object.children.size() > grammar::PositionChild ? object.children[grammar::PositionChild].children.size() : 0;
  if (const auto fault = grammar::lacking(object.children.size(), inPosition, hasText)) {
    throw FormatError{*fault, objectAt};
  }
  return rowOf(values);
}

RecordedRun runOf(const XmlNode& element) {
  if (element.texts.empty()) return {element.contentAt, element.contentAt, false};
  return {element.textOffsets.front(), element.textOffsets.front() + element.texts.front().size(),
          element.texts.size() > 1};
}

// The places of a row that rowOf has read.
RecordedObject placesOf(const XmlNode& object, std::uint64_t begin, std::uint64_t end) {
  const XmlNode& position = object.children[1];
  return {begin, end,
          {runOf(object.children[0]), runOf(position.children[0]), runOf(position.children[1]),
           runOf(object.children[2]), runOf(object.children[4]), runOf(object.children[6])}};
}

void exportRecording(DocumentText& document, RowSink& rows, RecordedList* places) {
  TextCursor cursor(document);
  checkDeclaration(cursor);
  locateObjectList(cursor);

  rows.beginTable();
  if (atEndTag(cursor)) {
    if (places) places->listEnd = cursor.position();
    return;
  }

  // One node is read into for every object in turn: its strings and lists
  // keep their room, so the steady state allocates nothing.
  ElementReader reader(cursor);
  XmlNode object;
  for (;;) {
    const std::uint64_t objectAt = cursor.position();
    cursor.pin(DocumentText::ObjectPin);
    if (!reader.read(object)) cursor.failAtEnd(DocumentFault::ListCutOff);
    rows.addRow(rowOf(object, objectAt));
    if (places) places->objects.push_back(placesOf(object, objectAt, cursor.position()));
    cursor.advanceToNextOpen();
    if (cursor.atEnd()) throw FormatError{DocumentFault::ListCutOff, cursor.position()};  // cut off after this object
    if (atEndTag(cursor)) break;
  }
  if (places) places->listEnd = cursor.position();
}

}  // namespace

void exportObjectTable(DocumentText& document, RowSink& rows) { exportRecording(document, rows, nullptr); }

void exportObjectTable(DocumentText& document, RowSink& rows, RecordedList& places) {
  exportRecording(document, rows, &places);
}

}  // namespace objtable
