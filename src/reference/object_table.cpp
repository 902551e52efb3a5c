// The object table. Everything is selected by position: the seventh '<'
// after the declaration, the n-th child element, the first text run. No name
// inside the document body is ever compared.
#include "reference/object_table.h"

#include <string>
#include <string_view>

#include "xml/readers.h"

namespace objtable {
namespace {

// A string as its users see it: up to its first NUL byte.
std::string_view upToNul(std::string_view s) noexcept {
  const char* const end = s.data() + s.size();
  return s.substr(0, static_cast<std::size_t>(scan::findEither(s.data(), end, '\0', '\0') - s.data()));
}

void checkDeclaration(TextCursor& cursor) {
  const auto declaration = parseDeclaration(cursor);
  if (!declaration) throw FormatError{DocumentFault::NoDeclaration, cursor.position()};
  const auto& attributes = declaration->attributes;
  if (attributes.size() != 2 || upToNul(attributes[0].name) != "version" || upToNul(attributes[0].value) != "1.0" ||
      upToNul(attributes[1].name) != "encoding" || upToNul(attributes[1].value) != "utf-8") {
    throw FormatError{DocumentFault::WrongDeclaration, cursor.position()};
  }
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

// The list starts at the seventh '<' after the declaration. A '<' right after
// the fourth is not counted: the search for the fifth starts two past it.
void locateObjectList(TextCursor& cursor) {
  for (const std::size_t skip : {0, 1, 1, 1, 2, 1, 1}) advancePast(cursor, skip);
}

// Whether the tag under the cursor (a '<') is an end tag, which closes the
// list. A '<' that is the text's last byte means the list was cut off.
bool atEndTag(TextCursor& cursor) {
  if (!cursor.holds(2)) cursor.failAtEnd(DocumentFault::ListCutOff);
  return cursor.startsWith("</");
}

// Raised with the object's offset by the caller, who knows it.
struct Lacking {
  DocumentFault fault;
};

const XmlNode& child(const XmlNode& parent, std::size_t index) {
  if (parent.children.size() <= index) throw Lacking{DocumentFault::MissingChild};
  return parent.children[index];
}

std::string_view firstText(const XmlNode& element) {
  if (element.texts.empty()) throw Lacking{DocumentFault::MissingText};
  return upToNul(element.texts.front());
}

// Children by position from 1: Type 1st, the position's x and y in the 2nd's
// first two children, Orientation 3rd, Player 5th, Name 7th (which alone may
// be without text). The 4th, 6th and any later children are not read.
Row rowOf(const XmlNode& object) {
  const XmlNode& position = child(object, 1);
  const XmlNode& name = child(object, 6);
  return Row{firstText(child(object, 0)),   firstText(child(position, 0)),
             firstText(child(position, 1)), firstText(child(object, 2)),
             firstText(child(object, 4)),   name.texts.empty() ? std::string_view() : upToNul(name.texts.front())};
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
    try {
      rows.addRow(rowOf(object));  // checked whole before any of it is handed over
    } catch (const Lacking& lacking) {
      throw FormatError{lacking.fault, objectAt};
    }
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
