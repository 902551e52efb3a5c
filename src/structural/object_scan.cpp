// The structural reader. Its general path follows the node reader step for
// step (the same bytes looked at in the same order), so that it fails on the
// same byte with the same fault; but a token is only found, never copied,
// unless the row needs it, and an element is only its name on a stack. An
// object shaped like one read before is read by that shape instead
// (object_shape.h), and only the general path ever raises a fault.
#include "structural/object_scan.h"

#include <string>
#include <string_view>
#include <vector>

#include "stage/format_error.h"
#include "stage/grammar.h"
#include "structural/block_cursor.h"
#include "structural/object_shape.h"

namespace objtable {
namespace structural {
namespace {

using grammar::upToNul;

// What an open element is to the row: the object, its 2nd child (which
// holds x and y), an element whose first text run is a value, or nothing.
enum class Role : std::uint8_t { None, Object, Position, Value };

bool spilled(std::string_view token, const std::string& spill) noexcept { return token.data() == spill.data(); }

class ObjectScanner final : public SlideListener {
 public:
  ObjectScanner(DocumentText& document, InstructionSet kernel)
      : cursor_(document, classifierOf(kernel), *this), shapes_(kernel) {}
  ObjectScanner(const ObjectScanner&) = delete;
  ObjectScanner& operator=(const ObjectScanner&) = delete;

  void run(RowSink& rows);
  void beforeSlide() override;
  std::size_t objectsReadByShape() const noexcept { return byShape_; }

 private:
  struct OpenElement {
    const char* inWindow;  // the name's bytes in the window, or null once they are in names_
    std::uint32_t keptAt;  // where in names_
    std::uint32_t size;
    Role role;
    Field field;  // for Role::Value
  };

  const char* nameOf(const OpenElement& element) const noexcept {
    return element.inWindow ? element.inWindow : names_.data() + element.keptAt;
  }
  void checkDeclaration();
  void locateObjectList();
  bool atEndTag();
  bool readByShapes(RowSink& rows);
  bool readObject();
  void readChild();
  void readStartTag(Role role, Field field);
  void readAttributes();
  void readEndTag();
  void readText();
  void push(std::string_view name, Role role, Field field);
  void pop() noexcept;
  void keepNames();
  Row rowAt(std::uint32_t objectAt) const;

  BlockCursor cursor_;
  ObjectShapes shapes_;
  std::size_t byShape_ = 0;
  // The open elements from the object down. Names stay in the window until
  // it slides; then they move to names_, which is a stack like the path:
  // path_[0, keptNames_) are kept there, in order, the rest in the window.
  std::vector<OpenElement> path_;
  std::string names_;
  std::size_t keptNames_ = 0;
  std::string nameSpill_;  // a name that crossed a window's end
  std::string skipped_;    // a declaration token that crossed a window's end
  // The object at hand: how many children it and its 2nd child have, and
  // each value found, in the window or (after a slide) in kept_.
  std::uint32_t objectChildren_ = 0;
  std::uint32_t positionChildren_ = 0;
  PerField<bool> hasValue_;
  PerField<bool> valueInWindow_;
  Values values_;
  PerField<std::string> kept_;
};

// Copies out of the window everything that is still needed after the slide:
// the open names and the object's values so far. Each is copied at most
// once, so even a path a million deep costs one copy per name.
void ObjectScanner::beforeSlide() {
  shapes_.beforeSlide();
  keepNames();
  for (std::size_t field = 0; field < FieldCount; ++field) {
    if (hasValue_.items[field] && valueInWindow_.items[field]) {
      kept_.items[field].assign(values_.items[field]);
      values_.items[field] = kept_.items[field];
      valueInWindow_.items[field] = false;
    }
  }
}

void ObjectScanner::keepNames() {
  for (std::size_t i = keptNames_; i < path_.size(); ++i) {
    OpenElement& element = path_[i];
    element.keptAt = static_cast<std::uint32_t>(names_.size());
    names_.append(element.inWindow, element.size);
    element.inWindow = nullptr;
  }
  keptNames_ = path_.size();
}

void ObjectScanner::push(std::string_view name, Role role, Field field) {
  if (!spilled(name, nameSpill_)) {
    path_.push_back({name.data(), 0, static_cast<std::uint32_t>(name.size()), role, field});
    return;
  }
  // A name gathered across windows goes on top of names_, after every name
  // below it.
  keepNames();
  path_.push_back(
      {nullptr, static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(name.size()), role, field});
  names_.append(name);
  keptNames_ = path_.size();
}

void ObjectScanner::pop() noexcept {
  if (!path_.back().inWindow) names_.resize(path_.back().keptAt);
  path_.pop_back();
  if (keptNames_ > path_.size()) keptNames_ = path_.size();
}

// The declaration, read as the node reader reads it ("<?xml", then
// name="value" pairs separated by spaces, up to a '?'), but only the first
// two pairs are compared, and only once the whole declaration has been read:
// a fault inside it comes first.
void ObjectScanner::checkDeclaration() {
  cursor_.advanceTo<Open>();
  if (!cursor_.startsWith(grammar::DeclarationStart)) {
    throw FormatError{DocumentFault::NoDeclaration, cursor_.position()};
  }
  cursor_.step(grammar::DeclarationStart.size());
  constexpr auto& Expected = grammar::DeclarationAttributes;
  std::size_t attributes = 0;
  bool expected = true;
  while (cursor_.current() != '?') {
    if (cursor_.current() == ' ') {
      cursor_.step();
      continue;
    }
    const std::string_view name = cursor_.token<Equals>(&skipped_);
    if (attributes < Expected.size() && upToNul(name) != Expected[attributes].first) expected = false;
    cursor_.step(2);
    const std::string_view value = cursor_.token<Quote>(&skipped_);
    if (attributes < Expected.size() && upToNul(value) != Expected[attributes].second) expected = false;
    cursor_.step();
    ++attributes;
  }
  cursor_.step();
  if (!cursor_.atEnd()) cursor_.step();
  if (attributes != Expected.size() || !expected) {
    throw FormatError{DocumentFault::WrongDeclaration, cursor_.position()};
  }
}

// The list's '<' (grammar::ListStartSkips).
void ObjectScanner::locateObjectList() {
  for (const std::size_t skip : grammar::ListStartSkips) {
    try {
      cursor_.step(skip);
    } catch (const FormatError& cut) {
      throw FormatError{DocumentFault::ListNotFound, cut.offset};
    }
    cursor_.advanceTo<Open>();
    if (cursor_.atEnd()) throw FormatError{DocumentFault::ListNotFound, cursor_.position()};
  }
}

bool ObjectScanner::atEndTag() {
  if (!cursor_.holds(2)) cursor_.failAtEnd(DocumentFault::ListCutOff);
  return cursor_.startsWith("</");
}

void ObjectScanner::readAttributes() {
  for (;;) {
    const char c = cursor_.current();
    if (grammar::isWhitespace(c)) {
      cursor_.step();
      if (cursor_.current() == '>') return;
      continue;
    }
    cursor_.token<Equals>(nullptr);
    cursor_.step(2);  // the '=' and the opening quote, not checked
    shapes_.noteAttributeValue(cursor_.token<Quote>(nullptr));
    cursor_.step();
    if (cursor_.current() == '>') return;
  }
}

void ObjectScanner::readStartTag(Role role, Field field) {
  const std::uint32_t tagAt = cursor_.position();
  cursor_.pin(DocumentText::TagPin);
  cursor_.step();
  const char first = cursor_.current();
  if (first == '/' || first == '?') fail(DocumentFault::UnexpectedTag, tagAt);
  // On the path before the attributes are read: they may slide the window.
  push(cursor_.token<NameEnd>(&nameSpill_), role, field);
  if (cursor_.current() == ' ') readAttributes();
  cursor_.step();
}

// A child of the element on top; its place among its siblings says what it
// is to the row.
void ObjectScanner::readChild() {
  Role role = Role::None;
  Field field = Field::Type;  // read only for Role::Value
  if (path_.back().role == Role::Object) {
    const std::uint32_t index = objectChildren_++;
    if (index == grammar::PositionChild) {
      role = Role::Position;
    } else if (index < grammar::ObjectChildren) {
      if (const std::optional<Field> value = grammar::ObjectChildValues[index]) role = Role::Value, field = *value;
    }
  } else if (path_.back().role == Role::Position) {
    const std::uint32_t index = positionChildren_++;
    if (index < grammar::PositionChildren) role = Role::Value, field = grammar::PositionChildValues[index];
  }
  readStartTag(role, field);
}

// The end tag must spell the open element's name byte for byte; one cut
// off by the end of the text is accepted as far as it goes.
void ObjectScanner::readEndTag() {
  const std::uint32_t tagAt = cursor_.position();
  cursor_.pin(DocumentText::TagPin);
  cursor_.step(2);
  const std::size_t size = path_.back().size;
  for (std::size_t matched = 0; matched < size;) {
    if (cursor_.left() == 0 && !cursor_.refill()) return;
    const std::size_t n = std::min(cursor_.left(), size - matched);
    // The name is looked up again each time: a slide may have moved it.
    if (!cursor_.skipIfEqual(nameOf(path_.back()) + matched, n)) fail(DocumentFault::EndTagMismatch, tagAt);
    matched += n;
  }
  if (cursor_.atEnd()) return;
  if (cursor_.current() != '>') fail(DocumentFault::EndTagMismatch, tagAt);
  cursor_.step();
}

// A text run: kept when it is the first of an element that holds a value.
void ObjectScanner::readText() {
  const OpenElement& element = path_.back();
  if (element.role != Role::Value || hasValue_[element.field]) {
    shapes_.noteRun(cursor_.token<Open>(nullptr), std::nullopt);
    return;
  }
  const Field field = element.field;
  const std::string_view text = cursor_.token<Open>(&kept_[field]);
  shapes_.noteRun(text, field);
  values_[field] = text;
  valueInWindow_[field] = !spilled(text, kept_[field]);
  hasValue_[field] = true;
}

// One object, from its '<' to just past its end tag (true) or to the end
// of the text, which closes every open element (false).
bool ObjectScanner::readObject() {
  path_.clear();
  names_.clear();
  keptNames_ = 0;
  objectChildren_ = 0;
  positionChildren_ = 0;
  hasValue_ = {};
  shapes_.begin(cursor_.rest().data());

  readStartTag(Role::Object, Field::Type);  // the field of a value only
  cursor_.skipWhitespace();
  for (;;) {
    if (cursor_.atEnd()) {
      path_.clear();
      keptNames_ = 0;
      return false;
    }
    if (cursor_.current() != '<') {
      readText();
    } else if (cursor_.startsWith("</")) {
      readEndTag();
      pop();
      if (path_.empty()) return true;
      cursor_.skipWhitespace();
    } else {
      readChild();
      cursor_.skipWhitespace();
    }
  }
}

// The row, checked as grammar::lacking checks it.
Row ObjectScanner::rowAt(std::uint32_t objectAt) const {
  if (const auto fault = grammar::lacking(objectChildren_, positionChildren_, hasValue_)) {
    throw FormatError{*fault, objectAt};
  }
  Values row;
  for (std::size_t field = 0; field < FieldCount; ++field) {
    row.items[field] = hasValue_.items[field] ? upToNul(values_.items[field]) : "";  // the one that may be empty
  }
  return rowOf(row);
}

// Reads the object at the cursor, and those right after it, by their
// shapes, for as long as they have one and lie in the window. True with the
// cursor just past the last of them; false with the cursor on an object's
// '<' (the first, or one after those read) that the general path must read.
bool ObjectScanner::readByShapes(RowSink& rows) {
  while (shapes_.worthTrying()) {
    Values values;
    const ShapeRead read = shapes_.read(cursor_.rest(), values);
    if (read.size == 0) return false;
    const std::uint64_t objectAt = cursor_.position();
    rows.objectAt(objectAt, objectAt + read.size);
    rows.addRow(rowOf(values));
    ++byShape_;
    if (read.next != 0) {
      cursor_.step(read.next);
      continue;
    }
    cursor_.step(read.size);
    const std::optional<std::size_t> next = nextObjectAt(cursor_.rest());
    if (!next) return true;
    cursor_.step(*next);
  }
  return false;
}

void ObjectScanner::run(RowSink& rows) {
  checkDeclaration();
  locateObjectList();
  rows.beginTable();
  if (atEndTag()) return;
  for (;;) {
    if (!readByShapes(rows)) {
      const std::uint32_t objectAt = cursor_.position();
      cursor_.pin(DocumentText::ObjectPin);
      const bool closed = readObject();
      const Row row = rowAt(objectAt);
      rows.objectAt(objectAt, cursor_.position());
      rows.addRow(row);
      if (closed) shapes_.learn(cursor_.rest().data());
    }
    cursor_.advanceTo<Open>();
    if (cursor_.atEnd()) throw FormatError{DocumentFault::ListCutOff, cursor_.position()};
    if (atEndTag()) return;
  }
}

}  // namespace

std::size_t scanObjectTableWith(InstructionSet kernel, DocumentText& document, RowSink& rows) {
  ObjectScanner scanner(document, kernel);
  scanner.run(rows);
  return scanner.objectsReadByShape();
}

}  // namespace structural

void scanObjectTable(DocumentText& document, RowSink& rows) {
  structural::ObjectScanner(document, chosenInstructionSet()).run(rows);
}

}  // namespace objtable
