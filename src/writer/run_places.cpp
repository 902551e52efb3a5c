// The places of the runs. The document is whole in memory and the reader
// has read it whole, so this scan only follows the reader's steps (the
// declaration, the seventh '<', then each object's children by position)
// and records where it is; it checks nothing the reader has checked, except
// that it never steps past the end.
#include "writer/run_places.h"

#include <cstring>

namespace objtable::writer {
namespace {

bool isWhitespace(char c) noexcept { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

class Cursor {
 public:
  explicit Cursor(std::string_view text) noexcept : text_(text) {}

  Offset position() const noexcept { return static_cast<Offset>(at_); }
  bool atEnd() const noexcept { return at_ == text_.size(); }
  char current() const {
    if (atEnd()) disagree();
    return text_[at_];
  }
  void step(std::size_t n = 1) {
    if (text_.size() - at_ < n) disagree();
    at_ += n;
  }
  bool startsWith(std::string_view s) const noexcept { return text_.substr(at_, s.size()) == s; }
  // To the next '<'; false when there is none (the cursor at the end).
  bool advanceToOpen() noexcept {
    const std::size_t found = text_.find('<', at_);
    at_ = found == std::string_view::npos ? text_.size() : found;
    return found != std::string_view::npos;
  }
  // Each loop runs on locals, stored once: the compiler cannot keep a
  // member in a register across the byte loads.
  void skipWhitespace() noexcept {
    const char* const data = text_.data();
    const std::size_t size = text_.size();
    std::size_t at = at_;
    while (at != size && isWhitespace(data[at])) ++at;
    at_ = at;
  }
  // Up to the first of `a` or `b`, which must come. Tokens are short: a
  // plain loop beats a search call.
  std::string_view until(char a, char b) {
    const char* const data = text_.data();
    const std::size_t size = text_.size();
    const std::size_t start = at_;
    std::size_t found = at_;
    while (found != size && data[found] != a && data[found] != b) ++found;
    if (found == size) disagree();
    at_ = found;
    return text_.substr(start, found - start);
  }
  std::string_view until(char a) { return until(a, a); }

  [[noreturn]] static void disagree() { throw PlacesDisagree("the document does not read as the reader read it"); }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

void passDeclaration(Cursor& cursor) {
  cursor.advanceToOpen();
  if (!cursor.startsWith("<?xml")) Cursor::disagree();
  cursor.step(5);
  while (cursor.current() != '?') {
    if (cursor.current() == ' ') {
      cursor.step();
      continue;
    }
    cursor.until('=');
    cursor.step(2);  // the '=' and the opening quote, whatever it is
    cursor.until('"');
    cursor.step();
  }
  cursor.step();
  if (!cursor.atEnd()) cursor.step();
}

void locateList(Cursor& cursor) {
  for (const std::size_t skip : {0, 1, 1, 1, 2, 1, 1}) {
    cursor.step(skip);
    if (!cursor.advanceToOpen()) Cursor::disagree();
  }
}

enum class Role : std::uint8_t { None, Object, Position, Value };

class ObjectReader {
 public:
  explicit ObjectReader(Cursor& cursor) noexcept : cursor_(cursor) {}
  ObjectPlace read();

 private:
  struct Open {
    std::string_view name;
    Role role;
    Field field;
  };
  void startTag(Role role, Field field);
  void attributes();
  void text();
  void child();

  Cursor& cursor_;
  std::vector<Open> path_;
  std::uint32_t objectChildren_ = 0;
  std::uint32_t positionChildren_ = 0;
  bool has_[FieldCount] = {};
  ObjectPlace place_;
};

void ObjectReader::attributes() {
  for (;;) {
    if (isWhitespace(cursor_.current())) {
      cursor_.step();
      if (cursor_.current() == '>') return;
      continue;
    }
    cursor_.until('=');
    cursor_.step(2);
    cursor_.until('"');
    cursor_.step();
    if (cursor_.current() == '>') return;
  }
}

void ObjectReader::startTag(Role role, Field field) {
  cursor_.step();
  path_.push_back({cursor_.until('>', ' '), role, field});
  if (cursor_.current() == ' ') attributes();
  cursor_.step();
  cursor_.skipWhitespace();
  // Where the value's run begins, or would begin if it has none.
  if (role == Role::Value) {
    RunPlace& run = place_.runs[static_cast<int>(field)];
    run.begin = run.end = cursor_.position();
  }
}

void ObjectReader::text() {
  const Offset begin = cursor_.position();
  if (!cursor_.advanceToOpen()) Cursor::disagree();
  const Open& element = path_.back();
  if (element.role != Role::Value) return;
  RunPlace& run = place_.runs[static_cast<int>(element.field)];
  if (has_[static_cast<int>(element.field)]) {
    if (element.field == Field::Name) place_.laterName = true;
    return;
  }
  has_[static_cast<int>(element.field)] = true;
  run.begin = begin;
  run.end = cursor_.position();
}

void ObjectReader::child() {
  Role role = Role::None;
  Field field = Field::Type;
  if (path_.back().role == Role::Object) {
    switch (objectChildren_++) {
      case 0:
        role = Role::Value, field = Field::Type;
        break;
      case 1:
        role = Role::Position;
        break;
      case 2:
        role = Role::Value, field = Field::Orientation;
        break;
      case 4:
        role = Role::Value, field = Field::Player;
        break;
      case 6:
        role = Role::Value, field = Field::Name;
        break;
      default:
        break;
    }
  } else if (path_.back().role == Role::Position) {
    const std::uint32_t index = positionChildren_++;
    if (index < 2) role = Role::Value, field = index == 0 ? Field::PosX : Field::PosY;
  }
  startTag(role, field);
}

ObjectPlace ObjectReader::read() {
  path_.clear();
  objectChildren_ = positionChildren_ = 0;
  for (bool& has : has_) has = false;
  place_ = {};
  place_.begin = cursor_.position();
  startTag(Role::Object, Field::Type);
  for (;;) {
    if (cursor_.current() != '<') {
      text();
    } else if (cursor_.startsWith("</")) {
      cursor_.step(2);
      if (!cursor_.startsWith(path_.back().name)) Cursor::disagree();
      cursor_.step(path_.back().name.size());
      if (cursor_.current() != '>') Cursor::disagree();
      cursor_.step();
      path_.pop_back();
      if (path_.empty()) break;
      cursor_.skipWhitespace();
    } else {
      child();
    }
  }
  place_.end = cursor_.position();
  return place_;
}

}  // namespace

ObjectPlace locateObject(std::string_view document, Offset begin) {
  Cursor cursor(document);
  cursor.step(begin);
  if (cursor.current() != '<') Cursor::disagree();
  return ObjectReader(cursor).read();
}

SourceObjects::SourceObjects(std::string_view document, std::vector<ObjectSpan> spans)
    : document_(document), spans_(std::move(spans)) {
  // The reader steps from the last object to the next '<': the list's end.
  if (!spans_.empty()) listEnd_ = static_cast<Offset>(document_.find('<', spans_.back().end));
}

ObjectPlace SourceObjects::place(std::size_t object) const {
  const ObjectPlace place = locateObject(document_, spans_[object].begin);
  if (place.end != spans_[object].end) throw PlacesDisagree("the objects' ends differ");
  return place;
}

DocumentPlaces locateRuns(std::string_view document, std::size_t objects) {
  Cursor cursor(document);
  passDeclaration(cursor);
  locateList(cursor);
  DocumentPlaces places;
  places.objects.reserve(objects);
  ObjectReader reader(cursor);  // one for all, so its path keeps its room
  while (!cursor.startsWith("</")) {
    places.objects.push_back(reader.read());
    if (!cursor.advanceToOpen()) Cursor::disagree();
  }
  places.listEnd = cursor.position();
  return places;
}

}  // namespace objtable::writer
