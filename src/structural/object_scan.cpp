// The structural reader. It follows the node reader step for step (the
// same bytes looked at in the same order, the same look-ahead, the same
// window slides), so that it fails on the same byte with the same fault;
// but a token is only found, never copied, unless the row needs it, and an
// element is only its name on a stack.
#include "structural/object_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "stage/format_error.h"
#include "structural/block_cursor.h"
#include "structural/window_index.h"

namespace objtable {
namespace structural {
namespace {

// The row's values, in the row's order.
enum Field : std::uint8_t { Type, PosX, PosY, Orientation, Player, Name, FieldCount };

// What an open element is to the row: the object, its 2nd child (which
// holds x and y), an element whose first text run is a value, or nothing.
enum class Role : std::uint8_t { None, Object, Position, Value };

// A value as its users see it: up to its first NUL byte.
std::string_view upToNul(std::string_view s) noexcept { return s.substr(0, s.find('\0')); }

bool spilled(std::string_view token, const std::string& spill) noexcept { return token.data() == spill.data(); }

class ObjectScanner final : public SlideListener {
 public:
  ObjectScanner(DocumentText& document, ClassifyBlock classify)
      : cursor_(document, classify, *this), classify_(classify) {}
  ObjectScanner(const ObjectScanner&) = delete;
  ObjectScanner& operator=(const ObjectScanner&) = delete;

  void run(RowSink& rows);
  void beforeSlide() override;

 private:
  struct OpenElement {
    const char* inWindow;  // the name's bytes in the window, or null once they are in names_
    std::uint32_t keptAt;  // where in names_
    std::uint32_t size;
    Role role;
    Field field;
  };

  const char* nameOf(const OpenElement& element) const noexcept {
    return element.inWindow ? element.inWindow : names_.data() + element.keptAt;
  }
  void checkDeclaration();
  void locateObjectList();
  bool atEndTag();
  void readObject();
  void readChild();
  void readStartTag(Role role, Field field);
  void readAttributes();
  void readEndTag();
  void readText();
  void push(std::string_view name, Role role, Field field);
  void pop() noexcept;
  void keepNames();
  Row rowAt(std::uint32_t objectAt) const;
  bool readIndexedObject(RowSink& rows);
  std::uint32_t readIndexedStartTag(std::uint32_t at, Role role, Field field, std::size_t& closesWalked);
  std::uint32_t readIndexedAttributes(std::uint32_t at) const;

  BlockCursor cursor_;
  ClassifyBlock classify_;
  // The window's index, built when the first object in the window is read,
  // dropped at each slide; and how far its position arrays have been walked.
  WindowIndex index_;
  std::size_t opensWalked_ = 0;
  std::size_t closesWalked_ = 0;
  // The open elements of the object read from the index: names as
  // positions in the window.
  struct IndexedElement {
    std::uint32_t name;
    std::uint32_t size;
    Role role;
    Field field;
  };
  static constexpr std::size_t IndexedDepth = 16;
  IndexedElement indexedPath_[IndexedDepth];
  std::size_t indexedDepth_ = 0;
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
  bool hasValue_[FieldCount] = {};
  bool valueInWindow_[FieldCount] = {};
  std::string_view values_[FieldCount];
  std::string kept_[FieldCount];
};

// Copies out of the window everything that is still needed after the slide:
// the open names and the object's values so far. Each is copied at most
// once, so even a path a million deep costs one copy per name.
void ObjectScanner::beforeSlide() {
  index_.drop();
  keepNames();
  for (int field = 0; field < FieldCount; ++field) {
    if (hasValue_[field] && valueInWindow_[field]) {
      kept_[field].assign(values_[field]);
      values_[field] = kept_[field];
      valueInWindow_[field] = false;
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
  if (!cursor_.startsWith("<?xml")) throw FormatError{DocumentFault::NoDeclaration, cursor_.position()};
  cursor_.step(5);
  constexpr std::string_view Expected[2][2] = {{"version", "1.0"}, {"encoding", "utf-8"}};
  std::size_t attributes = 0;
  bool expected = true;
  while (cursor_.current() != '?') {
    if (cursor_.current() == ' ') {
      cursor_.step();
      continue;
    }
    const std::string_view name = cursor_.token<Equals>(&skipped_);
    if (attributes < 2 && upToNul(name) != Expected[attributes][0]) expected = false;
    cursor_.step(2);
    const std::string_view value = cursor_.token<Quote>(&skipped_);
    if (attributes < 2 && upToNul(value) != Expected[attributes][1]) expected = false;
    cursor_.step();
    ++attributes;
  }
  cursor_.step();
  if (!cursor_.atEnd()) cursor_.step();
  if (attributes != 2 || !expected) throw FormatError{DocumentFault::WrongDeclaration, cursor_.position()};
}

// The seventh '<' after the declaration; a '<' right after the fourth is
// not counted.
void ObjectScanner::locateObjectList() {
  for (const std::size_t skip : {0, 1, 1, 1, 2, 1, 1}) {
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
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      cursor_.step();
      if (cursor_.current() == '>') return;
      continue;
    }
    cursor_.token<Equals>(nullptr);
    cursor_.step(2);  // the '=' and the opening quote, not checked
    cursor_.token<Quote>(nullptr);
    cursor_.step();
    if (cursor_.current() == '>') return;
  }
}

void ObjectScanner::readStartTag(Role role, Field field) {
  const std::uint32_t tagAt = cursor_.position();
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
  Field field = FieldCount;
  if (path_.back().role == Role::Object) {
    switch (objectChildren_++) {
      case 0:
        role = Role::Value, field = Type;
        break;
      case 1:
        role = Role::Position;
        break;
      case 2:
        role = Role::Value, field = Orientation;
        break;
      case 4:
        role = Role::Value, field = Player;
        break;
      case 6:
        role = Role::Value, field = Name;
        break;
      default:
        break;
    }
  } else if (path_.back().role == Role::Position) {
    const std::uint32_t index = positionChildren_++;
    if (index < 2) role = Role::Value, field = index == 0 ? PosX : PosY;
  }
  readStartTag(role, field);
}

// The end tag must spell the open element's name byte for byte; one cut
// off by the end of the text is accepted as far as it goes.
void ObjectScanner::readEndTag() {
  const std::uint32_t tagAt = cursor_.position();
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
    cursor_.token<Open>(nullptr);
    return;
  }
  const Field field = element.field;
  const std::string_view text = cursor_.token<Open>(&kept_[field]);
  values_[field] = text;
  valueInWindow_[field] = !spilled(text, kept_[field]);
  hasValue_[field] = true;
}

// One object, from its '<' to just past its end tag or to the end of the
// text, which closes every open element.
void ObjectScanner::readObject() {
  path_.clear();
  names_.clear();
  keptNames_ = 0;
  objectChildren_ = 0;
  positionChildren_ = 0;
  for (bool& has : hasValue_) has = false;

  readStartTag(Role::Object, FieldCount);
  cursor_.skipWhitespace();
  for (;;) {
    if (cursor_.atEnd()) {
      path_.clear();
      keptNames_ = 0;
      return;
    }
    if (cursor_.current() != '<') {
      readText();
    } else if (cursor_.startsWith("</")) {
      readEndTag();
      pop();
      if (path_.empty()) return;
      cursor_.skipWhitespace();
    } else {
      readChild();
      cursor_.skipWhitespace();
    }
  }
}

// The row, checked in the node reader's order: the object's 2nd and 7th
// children, then Type, x, y, Orientation and Player, each element before
// its text.
Row ObjectScanner::rowAt(std::uint32_t objectAt) const {
  const auto lacking = [objectAt](DocumentFault fault) { return FormatError{fault, objectAt}; };
  if (objectChildren_ < 7) throw lacking(DocumentFault::MissingChild);
  if (!hasValue_[Type]) throw lacking(DocumentFault::MissingText);
  if (positionChildren_ < 1) throw lacking(DocumentFault::MissingChild);
  if (!hasValue_[PosX]) throw lacking(DocumentFault::MissingText);
  if (positionChildren_ < 2) throw lacking(DocumentFault::MissingChild);
  if (!hasValue_[PosY]) throw lacking(DocumentFault::MissingText);
  if (!hasValue_[Orientation] || !hasValue_[Player]) throw lacking(DocumentFault::MissingText);
  return Row{upToNul(values_[Type]),        upToNul(values_[PosX]),   upToNul(values_[PosY]),
             upToNul(values_[Orientation]), upToNul(values_[Player]), hasValue_[Name] ? upToNul(values_[Name]) : ""};
}

// Names are short: compared inline, eight bytes a step; the last step
// loads eight bytes and masks off what follows the name, when the window
// holds them (`room`: the bytes readable from `a`, and from `b` < `a`).
bool sameBytes(const char* a, const char* b, std::size_t n, std::size_t room) noexcept {
  for (; n >= 8; a += 8, b += 8, n -= 8, room -= 8) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) return false;
  }
  if (n == 0) return true;
  if (std::endian::native == std::endian::little && room >= 8) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    return ((x ^ y) & ((std::uint64_t{1} << (8 * n)) - 1)) == 0;  // the first n bytes
  }
  for (; n != 0; ++a, ++b, --n) {
    if (*a != *b) return false;
  }
  return true;
}

bool isBlank(char c) noexcept { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// The attributes from the space after a start tag's name, as readAttributes
// reads them; the position of the tag's '>', or 0 where the walk gives up.
std::uint32_t ObjectScanner::readIndexedAttributes(std::uint32_t at) const {
  const char* text = cursor_.windowBegin();
  const auto size = static_cast<std::uint32_t>(cursor_.windowSize());
  const auto tokenBound = [size](std::uint32_t from) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(size, std::size_t{from} + TokenLimit + 1));
  };
  for (;;) {
    if (at >= size) return 0;
    if (isBlank(text[at])) {
      if (++at >= size) return 0;
      if (text[at] == '>') return at;
      continue;
    }
    std::uint32_t bound = tokenBound(at);
    const std::uint32_t equals = index_.nextEquals(at, bound);
    if (equals == bound) return 0;
    at = equals + 2;  // the '=' and the opening quote, not checked
    if (at >= size) return 0;
    bound = tokenBound(at);
    const std::uint32_t quote = index_.nextQuote(at, bound);
    if (quote == bound) return 0;
    at = quote + 1;
    if (at >= size) return 0;
    if (text[at] == '>') return at;
  }
}

// A start tag at `at`, as readStartTag reads it: the position of its '>',
// or 0 where the walk gives up.
[[gnu::always_inline]] inline std::uint32_t ObjectScanner::readIndexedStartTag(std::uint32_t at, Role role, Field field,
                                                                               std::size_t& closesWalked) {
  const char* text = cursor_.windowBegin();
  const auto size = static_cast<std::uint32_t>(cursor_.windowSize());
  if (at + 1 >= size || text[at + 1] == '/' || text[at + 1] == '?' || indexedDepth_ == IndexedDepth) return 0;
  const std::uint32_t* closes = index_.closes();
  while (closes[closesWalked] <= at) ++closesWalked;
  const std::uint32_t close = closes[closesWalked];
  if (close == size) return 0;
  // The name ends at the first '>' or space.
  const std::uint32_t nameEnd = index_.nextSpace(at + 1, close);
  if (nameEnd - (at + 1) > TokenLimit) return 0;
  indexedPath_[indexedDepth_++] = {at + 1, nameEnd - (at + 1), role, field};
  return nameEnd == close ? close : readIndexedAttributes(nameEnd);
}

// The object at the cursor read from the window's index, every rule checked
// in document order. True with its row added and the cursor past its end
// tag; false, with nothing added and the cursor where it was, wherever the
// walk gives up: a fault, the window's end, a long token or text, a deep
// path. The step-by-step read then reads the object and raises the fault.
bool ObjectScanner::readIndexedObject(RowSink& rows) {
  if (!index_.built()) {
    index_.build(cursor_.windowBegin(), cursor_.windowSize(), classify_);
    opensWalked_ = 0;
    closesWalked_ = 0;
  }
  if (!index_.usable()) return false;
  const char* text = cursor_.windowBegin();
  const auto size = static_cast<std::uint32_t>(cursor_.windowSize());
  const std::uint32_t* opens = index_.opens();
  std::size_t opensWalked = opensWalked_;
  std::size_t closesWalked = closesWalked_;

  indexedDepth_ = 0;
  std::uint32_t children = 0;
  std::uint32_t positionChildren = 0;
  bool has[FieldCount] = {};
  std::string_view values[FieldCount];

  std::uint32_t close =
      readIndexedStartTag(static_cast<std::uint32_t>(cursor_.windowPosition()), Role::Object, FieldCount, closesWalked);
  if (close == 0) return false;
  for (;;) {
    while (opens[opensWalked] <= close) ++opensWalked;
    const std::uint32_t open = opens[opensWalked];
    if (open + 1 >= size || open - close - 1 > TokenLimit) return false;
    const IndexedElement& top = indexedPath_[indexedDepth_ - 1];
    if (top.role == Role::Value && !has[top.field]) {
      std::uint32_t from = close + 1;
      while (from < open && isBlank(text[from])) ++from;
      if (from < open) {
        values[top.field] = {text + from, open - from};
        has[top.field] = true;
      }
    }
    if (text[open + 1] == '/') {
      close = open + 2 + top.size;
      if (close >= size || text[close] != '>' ||
          !sameBytes(text + open + 2, text + top.name, top.size, size - (open + 2))) {
        return false;
      }
      if (--indexedDepth_ == 0) break;
      continue;
    }
    Role role = Role::None;
    Field field = FieldCount;
    if (top.role == Role::Object) {
      constexpr Role Roles[7] = {Role::Value, Role::Position, Role::Value, Role::None,
                                 Role::Value, Role::None,     Role::Value};
      constexpr Field Fields[7] = {Type, FieldCount, Orientation, FieldCount, Player, FieldCount, Name};
      if (children < 7) role = Roles[children], field = Fields[children];
      ++children;
    } else if (top.role == Role::Position) {
      if (positionChildren < 2) role = Role::Value, field = positionChildren == 0 ? PosX : PosY;
      ++positionChildren;
    }
    close = readIndexedStartTag(open, role, field, closesWalked);
    if (close == 0) return false;
  }
  if (children < 7 || positionChildren < 2 || !has[Type] || !has[PosX] || !has[PosY] || !has[Orientation] ||
      !has[Player]) {
    return false;
  }
  opensWalked_ = opensWalked;
  closesWalked_ = closesWalked;
  rows.addRow(Row{values[Type], values[PosX], values[PosY], values[Orientation], values[Player],
                  has[Name] ? values[Name] : std::string_view()});
  cursor_.moveTo(close + 1);
  return true;
}

void ObjectScanner::run(RowSink& rows) {
  checkDeclaration();
  locateObjectList();
  rows.beginTable();
  if (atEndTag()) return;
  for (;;) {
    if (!readIndexedObject(rows)) {
      const std::uint32_t objectAt = cursor_.position();
      readObject();
      rows.addRow(rowAt(objectAt));
    }
    cursor_.advanceTo<Open>();
    if (cursor_.atEnd()) throw FormatError{DocumentFault::ListCutOff, cursor_.position()};
    if (atEndTag()) return;
  }
}

}  // namespace

void scanObjectTableWith(Kernel kernel, DocumentText& document, RowSink& rows) {
  ObjectScanner(document, classifierOf(kernel)).run(rows);
}

}  // namespace structural

void scanObjectTable(DocumentText& document, RowSink& rows) {
  structural::ObjectScanner(document, structural::bestClassifier()).run(rows);
}

}  // namespace objtable
