// The check's scan. It reads the text as a standard XML reader would
// (either quote, comments, sections, instructions, self-closing tags) and
// notes each construct this reader reads otherwise, with the standard
// view's object list; the reader's own run, over the same pieces, gives the
// fault and stops the findings there.
//
// The scan is given each piece as the source produces it, ahead of the
// reader. What it cannot finish in the bytes it holds (a tag cut by the
// piece's end, a reference's name) it takes up again from that
// construct's start with the next piece; long runs of text, comments,
// sections and instructions are scanned as they come, so only a tag and
// the bytes a finding's excerpt still needs are kept from one piece to the
// next. Most objects are shaped like one before: those are compared with
// its bytes whole (Shape) rather than read tag by tag.
#include "check/document_check.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "base/vectors.h"
#include "check/excerpt.h"
#include "document/document_text.h"
#include "document/position_counter.h"
#include "stage/document_stage.h"
#include "stage/grammar.h"
#include "structural/object_scan.h"

namespace objtable::check {
namespace {

using namespace std::string_literals;
using grammar::isWhitespace;

static_assert(ExcerptBytes <= DocumentText::PinnedBytes, "a fault behind the reader's window keeps its excerpt");

// The declaration the reader accepts, written as a standard writer would.
const std::string& acceptedDeclaration() {
  static const std::string text = [] {
    std::string out(grammar::DeclarationStart);
    for (const auto& [name, value] : grammar::DeclarationAttributes) {
      out += ' ';
      out += name;
      out += "=\"";
      out += value;
      out += '"';
    }
    return out + "?>";
  }();
  return text;
}
// The first six tags the reader counts on: root, an element holding one
// element with text, then the list (the seventh '<' it counts is the first
// object's).
constexpr std::array<bool, 6> ExpectedStarts = {true, true, true, false, false, true};
static_assert(ExpectedStarts.size() + 1 == grammar::ListStartSkips.size());
constexpr std::size_t ComparedChildren = grammar::ObjectChildren;
constexpr std::size_t ComparedPositionChildren = grammar::PositionChildren;
constexpr std::size_t PositionChild = grammar::PositionChild;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// The shapes of objects kept, the last matched first.
constexpr std::size_t KeptShapes = 4;
// Appended to the held bytes at least this much at a time.
constexpr std::size_t SmallestTake = 4096;

// The object's children whose first text run is a value.
bool isValueChild(std::size_t index) noexcept {
  return index < grammar::ObjectChildValues.size() && grammar::ObjectChildValues[index].has_value();
}

std::string asTag(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  out += '<';
  out += name;
  out += '>';
  return out;
}

// A standard reader's name ends at whitespace and at '>', '/', '=' and
// '<': told by a table, as names are most of what the scan reads.
enum ByteKind : std::uint8_t { Blank = 1, NameEnd = 2 };
constexpr std::array<std::uint8_t, 256> ByteKinds = [] {
  std::array<std::uint8_t, 256> kinds{};
  for (const char c : grammar::Whitespace) kinds[static_cast<unsigned char>(c)] = Blank | NameEnd;
  for (const char c : {'>', '/', '=', '<'}) kinds[static_cast<unsigned char>(c)] = NameEnd;
  return kinds;
}();
bool is(ByteKind kind, char c) noexcept { return (ByteKinds[static_cast<unsigned char>(c)] & kind) != 0; }

// Names are short: compared a byte at a time, without a call.
bool sameName(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Where a text run stops: its end, or a reference. Vectors of the build's
// narrow width where it has them, the rest a byte at a time; nothing read
// past `size`.
template <class V>
std::size_t textStop(const char* bytes, std::size_t from, std::size_t size) noexcept {
  std::size_t i = from;
  if constexpr (V::Width != 0) {
    for (; size - i >= V::Width; i += V::Width) {
      const std::uint32_t hits = V::equalTo(bytes + i, '<') | V::equalTo(bytes + i, '&');
      if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctz(hits));
    }
  }
  for (; i < size; ++i) {
    if (bytes[i] == '<' || bytes[i] == '&') break;
  }
  return i;
}

// The first byte of `kind` (NameEnd: also every Blank) at or after `from`,
// or `size`; a whole vector at a time where one is held, as names and the
// blanks between tags are short and of any length.
template <class V>
std::size_t firstOf(ByteKind kind, const char* bytes, std::size_t from, std::size_t size) noexcept {
  std::size_t i = from;
  if constexpr (V::Width != 0) {
    for (; size - i >= V::Width; i += V::Width) {
      const char* at = bytes + i;
      std::uint32_t hits = V::equalTo(at, ' ') | V::equalTo(at, '\n') | V::equalTo(at, '\t') | V::equalTo(at, '\r');
      if (kind == NameEnd) {
        hits |= V::equalTo(at, '>') | V::equalTo(at, '/') | V::equalTo(at, '=') | V::equalTo(at, '<');
      } else {
        hits = ~hits & ((std::uint32_t{1} << V::Width) - 1);  // the first byte that is not blank
      }
      if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctz(hits));
    }
  }
  for (; i < size; ++i) {
    if (is(kind, bytes[i]) == (kind == NameEnd)) break;
  }
  return i;
}

// Whether the `n` bytes at `a` and `b` are the same, each readable for
// `readable` bytes: a vector at a time as far as both hold one.
template <class V>
bool sameBytes(const char* a, const char* b, std::size_t n, std::size_t readable) noexcept {
  std::size_t i = 0;
  if constexpr (V::Width != 0) {
    constexpr std::uint32_t All = (std::uint32_t{1} << V::Width) - 1;
    while (i < n && readable - i >= V::Width) {
      const std::uint32_t same = V::equal(a + i, b + i);
      if (n - i <= V::Width) {
        const std::uint32_t wanted = All >> (V::Width - (n - i));
        return (same & wanted) == wanted;
      }
      if (same != All) return false;
      i += V::Width;
    }
  }
  for (; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// A reference's name, from the byte after its '&' up to what ends it (at
// most 33 bytes, within the run or value that ends at `end`), whether a
// ';' closes it, and whether the five XML entities and character
// references cover it; none when its name runs to `end` and the run goes
// on (`more`) in bytes not held.
struct Reference {
  std::string_view name;
  bool closed;
  bool known;
};
std::optional<Reference> referenceAt(std::string_view bytes, std::size_t amp, std::size_t end, bool more) noexcept {
  static constexpr std::string_view Known[] = {"lt", "gt", "amp", "apos", "quot"};
  const std::size_t from = amp + 1;
  std::size_t n = 0;
  for (;; ++n) {
    if (from + n >= end) {
      if (more) return std::nullopt;
      break;
    }
    const char c = bytes[from + n];
    if (n > 32 || c == ';' || c == '&' || c == '<' || isWhitespace(c)) break;
  }
  Reference reference{bytes.substr(from, n), from + n < end && bytes[from + n] == ';', false};
  const std::string_view name = reference.name;
  reference.known = reference.closed && std::find(std::begin(Known), std::end(Known), name) != std::end(Known);
  if (reference.closed && name.size() > 1 && name[0] == '#') {
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    reference.known = !digits.empty() && std::all_of(digits.begin(), digits.end(), [hex](char c) {
      return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    });
  }
  return reference;
}

// Raised by a look past the bytes held before the text's end: the
// construct is taken up again, from its start, with more.
struct NeedMore {};

// A construct read from the held bytes, from `i` on. At their end a look
// either meets the text's end (`last`) or asks for more.
struct Look {
  std::string_view bytes;
  bool last;
  std::size_t i;

  bool more() const {
    if (i < bytes.size()) return true;
    if (last) return false;
    throw NeedMore{};
  }
  char current() const noexcept { return bytes[i]; }
  bool holds(std::size_t n) const {
    if (bytes.size() - i >= n) return true;
    if (last) return false;
    throw NeedMore{};
  }
  bool startsWith(std::string_view s) const {
    const std::size_t held = bytes.size() - i;
    if (held >= s.size()) return bytes.compare(i, s.size(), s) == 0;
    if (last || bytes.compare(i, held, s.substr(0, held)) != 0) return false;
    throw NeedMore{};
  }
  void skipBlanks() {
    const std::size_t size = bytes.size();
    while (i < size && is(Blank, bytes[i])) ++i;
    if (i == size && !last) throw NeedMore{};
  }
  std::string_view name() {
    const std::size_t from = i;
    i = firstOf<vectors::Narrow>(NameEnd, bytes.data(), i, bytes.size());
    if (i == bytes.size() && !last) throw NeedMore{};
    return bytes.substr(from, i - from);
  }
  // Up to the next `c`, or to the text's end where there is none.
  std::string_view upTo(char c) const {
    const std::size_t found = bytes.find(c, i);
    if (found == std::string_view::npos && !last) throw NeedMore{};
    return bytes.substr(i, (found == std::string_view::npos ? bytes.size() : found) - i);
  }
  // Past the next `s`, or to the text's end where there is none.
  void skipPast(std::string_view s) {
    const std::size_t found = bytes.find(s, i);
    if (found == std::string_view::npos && !last) throw NeedMore{};
    i = found == std::string_view::npos ? bytes.size() : found + s.size();
  }
  void stepUpTo(std::size_t n) noexcept { i = std::min(i + n, bytes.size()); }
};

// Counts what the reader hands over.
class CountingSink final : public RowSink {
 public:
  void beginTable() override { listFound = true; }
  void addRow(const Row&) override { ++rows; }
  bool listFound = false;
  std::size_t rows = 0;
};

// An object's bytes as runs of bytes it must hold as they are, each
// followed by a hole where any bytes without a reference may stand: a
// text run's (up to its '<') or an attribute value's (up to its '"').
// Built from an object that gave no finding: one with the same bytes
// around its holes has the same tags, the same runs directly inside it
// (blanks only) and no reference, so it gives none either.
class Shape {
 public:
  // The shape of `object` (from its '<' to past its end tag's '>'), or
  // none where it holds markup of any other kind, or attributes other than
  // name="value" pairs between blanks.
  static std::optional<Shape> of(std::string_view object);
  // Whether `bytes` from `i` hold an object of this shape; `i` then past
  // it.
  bool matches(std::string_view bytes, std::size_t& i) const noexcept;

 private:
  enum class Hole : std::uint8_t { None, Text, Value };
  struct Piece {
    std::size_t at, size;  // in bytes_
    Hole hole;             // after it; None: the object's end
  };
  std::string bytes_;
  std::vector<Piece> pieces_;
};

std::optional<Shape> Shape::of(std::string_view object) {
  Shape shape;
  std::size_t from = 0;  // of the bytes the next piece holds
  const auto hole = [&](Hole kind, std::size_t at, std::size_t end) {
    shape.pieces_.push_back({shape.bytes_.size(), at - from, kind});
    shape.bytes_.append(object.substr(from, at - from));
    from = end;
  };
  const std::size_t size = object.size();
  std::size_t i = 0;
  while (i < size) {
    if (object[i] != '<') {
      const std::size_t end = std::min(object.find('<', i), size);
      if (firstOf<vectors::Narrow>(Blank, object.data(), i, end) < end) hole(Hole::Text, i, end);
      i = end;
    } else if (i + 1 < size && object[i + 1] == '/') {
      i = std::min(object.find('>', i), size - 1) + 1;
    } else {
      const std::size_t name = i + 1;
      i = firstOf<vectors::Narrow>(NameEnd, object.data(), name, size);
      if (i == size || i == name || object[name] == '!' || object[name] == '?') return std::nullopt;
      for (;;) {
        i = firstOf<vectors::Narrow>(Blank, object.data(), i, size);
        if (i == size) return std::nullopt;
        if (object[i] == '>') break;
        const std::size_t nameEnd = firstOf<vectors::Narrow>(NameEnd, object.data(), i, size);
        if (nameEnd == i || size - nameEnd < 3 || object[nameEnd] != '=' || object[nameEnd + 1] != '"') return std::nullopt;
        const std::size_t close = object.find('"', nameEnd + 2);
        if (close == std::string_view::npos || close + 1 == size) return std::nullopt;
        hole(Hole::Value, nameEnd + 2, close);
        i = close + 1;
        if (!is(Blank, object[i]) && object[i] != '>') return std::nullopt;
      }
      ++i;
    }
  }
  hole(Hole::None, size, size);
  // So that the last piece's bytes are compared a vector at a time.
  shape.bytes_.append(vectors::Narrow::Width, '\0');
  return shape;
}

bool Shape::matches(std::string_view bytes, std::size_t& at) const noexcept {
  const std::size_t size = bytes.size();
  std::size_t i = at;
  for (const Piece& piece : pieces_) {
    if (size - i < piece.size || !sameBytes<vectors::Narrow>(bytes.data() + i, bytes_.data() + piece.at, piece.size,
                                                             std::min(size - i, bytes_.size() - piece.at))) {
      return false;
    }
    i += piece.size;
    // A hole's references must be ones the scan finds nothing in.
    if (piece.hole == Hole::Text) {
      for (;;) {
        i = textStop<vectors::Narrow>(bytes.data(), i, size);
        if (i == size) return false;
        if (bytes[i] == '<') break;
        const std::optional<Reference> reference = referenceAt(bytes, i, size, true);
        if (!reference || !reference->known) return false;
        ++i;
      }
    } else if (piece.hole == Hole::Value) {
      const std::size_t close = bytes.find('"', i);
      if (close == std::string_view::npos) return false;
      const std::string_view value = bytes.substr(0, close);  // the search stops at the value's end
      for (std::size_t amp = value.find('&', i); amp != std::string_view::npos; amp = value.find('&', amp + 1)) {
        if (!referenceAt(bytes, amp, close, false)->known) return false;
      }
      i = close;
    }
  }
  at = i;
  return true;
}

class Scanner {
 public:
  explicit Scanner(bool byShapes) noexcept : byShapes_(byShapes) {}
  // The next bytes of the text, and its end.
  void feed(std::string_view piece);
  void finish();
  // The findings, once the text has ended, with the reader's run over it.
  std::vector<Finding> findings(const StageEnd& reader, const CountingSink& rows);

 private:
  enum class Mode : std::uint8_t { Start, Declaration, Text, Markup, Skip, Doctype };
  // An open element; its name is in names_ from nameAt.
  struct Open {
    std::size_t nameAt = 0;
    std::size_t nameSize = 0;
    bool object = false;
    bool value = false;  // its first text run is a value
    bool valueHeldElement = false;
    std::size_t children = 0;
  };
  struct ObjectState {
    std::size_t index = 0;
    bool shifted = false;  // said once per object
    std::size_t names = 0, positionNames = 0;  // of its children compared so far
  };
  struct Attribute {
    std::size_t at;
    char quote;
    std::size_t valueAt;
    std::string_view value;
  };
  // A finding's line, column and excerpt, told once the scan has the bytes
  // from its offset on; `finding` none: the reader's list start.
  static constexpr std::size_t ListStartRequest = SIZE_MAX;
  struct Request {
    std::uint64_t offset;
    std::size_t finding;
  };

  std::uint64_t offsetOf(std::size_t index) const noexcept { return viewOffset_ + index; }
  std::string_view nameOf(const Open& open) const noexcept { return {names_.data() + open.nameAt, open.nameSize}; }

  void scanHeld();
  void scanView();
  bool step();
  void start();
  void declaration();
  bool text();
  void markup();
  void startTag();
  void endTag();
  bool skip();
  bool doctype();
  void beginText() noexcept;
  void skipTo(std::string_view terminator) noexcept;
  void entity(std::size_t amp, std::size_t end, bool last);
  void tagCounted(bool start, std::uint64_t at, std::string_view name);
  void childOpened(std::string_view name, std::uint64_t at);
  void objectClosed(std::uint64_t at);
  bool beforeList() const noexcept { return !listDepth_ && !listClosed_; }
  void findListStart();
  void objectRead(std::uint64_t objectAt);
  bool objectByShape();
  void resolve();
  void note(FindingKind kind, std::uint64_t at, std::string message, bool inObject = true);

  // The bytes held from one piece to the next, and the view scanned now:
  // those, or a piece itself.
  std::string held_;
  std::uint64_t heldOffset_ = 0;
  std::string_view view_;
  std::uint64_t viewOffset_ = 0;
  bool last_ = false;
  std::size_t i_ = 0;         // the scan's place in the view
  std::uint64_t pos_ = 0;     // and in the text, between views
  std::uint64_t fed_ = 0;     // the text's bytes given so far
  Mode mode_ = Mode::Start;
  std::string_view terminator_;  // Mode::Skip's
  int doctypeDepth_ = 0;
  bool strayPending_ = false;  // in a run directly inside an object, before its first text
  std::size_t beforeFirstTag_ = 0;
  std::string firstBytes_;  // of those, up to a byte order mark's length

  std::vector<Finding> findings_;
  std::vector<Request> requests_;
  detail::PositionCounter counter_;  // at committed_
  std::uint64_t committed_ = 0;     // held from here on

  std::vector<Attribute> attributes_;
  std::vector<Open> path_;
  std::string names_;
  std::uint64_t afterDeclaration_ = 0;
  std::size_t tagsCounted_ = 0;
  bool counting_ = true;
  bool shapeBroken_ = false;
  bool listClosed_ = false;
  std::optional<std::size_t> listDepth_;  // the path's size inside the list element
  ObjectState object_;                    // kept from one object to the next, for its room
  bool objectOpen_ = false;
  std::size_t objects_ = 0;
  std::vector<std::string> firstNames_, firstPositionNames_;
  std::optional<std::size_t> listPositionFinding_;

  // The last objects read tag by tag that gave no finding, by their shapes:
  // an object after them that has one of those shapes gives none either,
  // and is read by it without the tags' bookkeeping.
  std::vector<Shape> shapes_;
  bool byShapes_;
  bool recording_ = false;  // the object open so far could give a shape
  std::uint64_t objectAt_ = 0;
  std::size_t objectFindings_ = 0;  // the findings before it

  // Where the reader's list begins: its seventh '<' after the
  // declaration, each looked for from a few bytes past the one before
  // (grammar::ListStartSkips).
  bool listArmed_ = false;
  std::size_t listFound_ = 0;
  std::uint64_t listFrom_ = 0;
  std::uint64_t listScanned_ = 0;
  std::optional<std::uint64_t> listStart_;
  detail::TextPosition listStartPosition_;
};

void Scanner::note(FindingKind kind, std::uint64_t at, std::string message, bool inObject) {
  Finding finding;
  finding.severity = kind == FindingKind::DocumentError ? Severity::Error : Severity::Warning;
  finding.kind = kind;
  finding.offset = at;
  if (inObject && objectOpen_) finding.object = object_.index;
  finding.message = std::move(message);
  requests_.push_back({at, findings_.size()});
  findings_.push_back(std::move(finding));
}

void Scanner::feed(std::string_view piece) {
  const std::uint64_t pieceAt = fed_;
  fed_ += piece.size();
  // Held bytes first, with as much of the piece as they need: a little
  // more each round, until the scan has left them.
  std::size_t used = 0;
  while (!held_.empty()) {
    if (used == piece.size()) return;
    const std::size_t take = std::min(piece.size() - used, std::max(held_.size(), SmallestTake));
    held_.append(piece.data() + used, take);
    used += take;
    scanHeld();
    if (committed_ >= pieceAt) held_.clear();
  }
  // Then the piece itself, from what is still needed; the rest kept.
  view_ = piece.substr(static_cast<std::size_t>(committed_ - pieceAt));
  viewOffset_ = committed_;
  scanView();
  held_.assign(view_.substr(static_cast<std::size_t>(committed_ - viewOffset_)));
  heldOffset_ = committed_;
}

void Scanner::finish() {
  last_ = true;
  scanHeld();
  held_.clear();
}

void Scanner::scanHeld() {
  view_ = held_;
  viewOffset_ = heldOffset_;
  scanView();
  held_.erase(0, static_cast<std::size_t>(committed_ - heldOffset_));
  heldOffset_ = committed_;
}

void Scanner::scanView() {
  i_ = static_cast<std::size_t>(pos_ - viewOffset_);
  try {
    while (step()) {
    }
  } catch (const NeedMore&) {
  }
  pos_ = offsetOf(i_);
  findListStart();
  resolve();
}

// One construct, or as much of a run as the view holds; false when the
// view is used up.
bool Scanner::step() {
  switch (mode_) {
    case Mode::Start:
      start();
      return mode_ != Mode::Start;
    case Mode::Declaration:
      declaration();
      return true;
    case Mode::Text:
      if (!text()) return false;
      mode_ = Mode::Markup;
      return true;
    case Mode::Markup:
      markup();
      return true;
    case Mode::Skip:
      return skip();
    case Mode::Doctype:
      return doctype();
  }
  return false;
}

void Scanner::beginText() noexcept {
  mode_ = Mode::Text;
  strayPending_ = !path_.empty() && path_.back().object;
}

void Scanner::skipTo(std::string_view terminator) noexcept {
  mode_ = Mode::Skip;
  terminator_ = terminator;
}

// Up to the first '<', as the reader passes it; what comes before is kept
// only as far as a byte order mark goes.
void Scanner::start() {
  const std::size_t from = i_;
  const std::size_t found = view_.find('<', from);
  const std::size_t end = found == std::string_view::npos ? view_.size() : found;
  beforeFirstTag_ += end - from;
  if (firstBytes_.size() < ByteOrderMark.size()) {
    firstBytes_.append(view_.substr(from, std::min(end - from, ByteOrderMark.size() - firstBytes_.size())));
  }
  i_ = end;
  if (found != std::string_view::npos) mode_ = Mode::Declaration;
}

// The first markup: a declaration, read as a standard reader reads it,
// against the one the reader accepts, each kind of difference named once;
// or none, which the text's scan takes up.
void Scanner::declaration() {
  Look look{view_, last_, i_};
  const auto finished = [&] {
    listArmed_ = true;
    listFrom_ = afterDeclaration_ + grammar::ListStartSkips[0];
    listScanned_ = listFrom_;
    beginText();
  };
  if (!look.startsWith("<?xml") ||
      (look.holds(6) && !isWhitespace(look.bytes[look.i + 5]) && look.bytes[look.i + 5] != '?')) {
    finished();
    return;
  }
  const std::size_t at = look.i;
  look.i += 5;
  std::vector<std::string> names, values;
  // The reader takes spaces between the pairs and before "?>", and nothing
  // else: no other whitespace, none around '='.
  bool singleQuotes = false, otherSeparators = false;
  const auto spacesOnly = [&](std::size_t from) {
    return std::all_of(view_.begin() + static_cast<std::ptrdiff_t>(from),
                       view_.begin() + static_cast<std::ptrdiff_t>(look.i), [](char c) { return c == ' '; });
  };
  for (;;) {
    const std::size_t before = look.i;
    look.skipBlanks();
    if (!spacesOnly(before)) otherSeparators = true;
    if (!look.more() || look.current() == '?') break;
    if (look.i == before) otherSeparators = true;  // no space at all before a name
    std::string name(look.name());
    if (name.empty()) {
      look.skipPast("?>");
      break;
    }
    const std::size_t beforeEquals = look.i;
    look.skipBlanks();
    if (!look.more() || look.current() != '=') break;
    if (look.i != beforeEquals) otherSeparators = true;
    ++look.i;
    const std::size_t afterEquals = look.i;
    look.skipBlanks();
    if (look.i != afterEquals) otherSeparators = true;
    if (!look.more()) break;
    const char quote = look.current();
    if (quote != '"' && quote != '\'') break;
    if (quote == '\'') singleQuotes = true;
    ++look.i;
    std::string value(look.upTo(quote));
    look.stepUpTo(value.size() + 1);
    names.push_back(std::move(name));
    values.push_back(std::move(value));
  }
  // The reader ends it at its '?' and passes the next byte whatever it is.
  const bool otherEnd = look.more() && look.current() == '?' && !look.startsWith("?>");
  if (look.more() && look.current() == '?') look.stepUpTo(2);
  i_ = look.i;
  afterDeclaration_ = offsetOf(i_);
  finished();
  // The reader passes any text before it; a standard reader only a byte
  // order mark.
  const bool textBefore = beforeFirstTag_ != 0 && !(beforeFirstTag_ == ByteOrderMark.size() && firstBytes_ == ByteOrderMark);
  const std::string_view written = view_.substr(at, i_ - at);
  if (written == acceptedDeclaration() && !textBefore) return;

  const auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
  };
  std::vector<std::string> differences;
  if (singleQuotes) differences.emplace_back("quotes");
  std::vector<std::string> lowered;
  for (const std::string& n : names) lowered.push_back(lower(n));
  const bool reordered = lowered.size() >= 2 && lowered[0] == "encoding" && lowered[1] == "version";
  if (reordered) differences.emplace_back("attribute order");
  const std::string expected[2][2] = {{"version", "1.0"}, {"encoding", "utf-8"}};
  bool caseDiffers = false, attributesDiffer = names.size() != 2;
  for (std::size_t i = 0; i < std::min<std::size_t>(names.size(), 2); ++i) {
    const std::size_t e = reordered ? 1 - i : i;
    if (lowered[i] != expected[e][0] || lower(values[i]) != expected[e][1]) {
      attributesDiffer = true;
    } else if (names[i] != expected[e][0] || values[i] != expected[e][1]) {
      caseDiffers = true;
    }
  }
  if (caseDiffers) differences.emplace_back("case");
  if (otherSeparators) differences.emplace_back("separators");
  if (otherEnd) differences.emplace_back("its end (the reader ends it at its '?')");
  if (textBefore) differences.emplace_back("text before it (the reader passes it, a standard reader takes only a byte order mark)");
  if (attributesDiffer) differences.emplace_back("attributes");
  if (differences.empty()) return;  // written otherwise, but as the reader takes it
  std::string named;
  for (const std::string& d : differences) named += (named.empty() ? "" : ", ") + d;
  note(FindingKind::Declaration, offsetOf(at),
       "the reader accepts only " + acceptedDeclaration() + "; this one differs in " + named, false);
}

// The reference at `amp`, in a run or value that ends at `end`: each one
// the five XML entities and character references do not cover. With
// `last` false the run goes on past `end`, in bytes still to come.
void Scanner::entity(std::size_t amp, std::size_t end, bool last) {
  const std::optional<Reference> reference = referenceAt(view_, amp, end, !last);
  if (!reference) throw NeedMore{};
  if (reference->known) return;
  const std::string_view name = reference->name;
  const bool closed = reference->closed;
  std::string message(1, '&');
  message += name;
  if (closed) message += ';';
  message +=
      " is none of the five XML entities nor a character reference: a standard XML reader rejects it, this "
      "reader keeps it as written";
  note(FindingKind::UnknownEntity, offsetOf(amp), std::move(message));
}

// A text run, up to the next '<' (true) or the view's end (false), its
// references looked at on the way.
bool Scanner::text() {
  const std::size_t size = view_.size();
  for (;;) {
    const std::size_t stop = textStop<vectors::Narrow>(view_.data(), i_, size);
    if (strayPending_) {
      const std::size_t k = std::min(firstOf<vectors::Narrow>(Blank, view_.data(), i_, stop), stop);
      if (k < stop || (stop < size && view_[stop] == '&')) {
        note(FindingKind::TextInObject, offsetOf(k), "text directly inside an object: the reader ignores it");
        strayPending_ = false;
      }
    }
    i_ = stop;
    if (stop == size) return false;
    if (view_[stop] == '<') return true;
    entity(stop, size, last_);  // a name cut by the view's end: looked at again from its '&'
    i_ = stop + 1;
  }
}

// The first six start and end tags, against the shape the reader counts on.
void Scanner::tagCounted(bool start, std::uint64_t at, std::string_view name) {
  if (!counting_) return;
  if (shapeBroken_ || listDepth_ || listClosed_ || tagsCounted_ >= ExpectedStarts.size()) {
    counting_ = false;  // for good: each of these stays so
    return;
  }
  const std::size_t index = tagsCounted_++;
  if (start != ExpectedStarts[index]) {
    shapeBroken_ = true;
    // What the reader reads instead is told once its run is over.
    listPositionFinding_ = findings_.size();
    note(FindingKind::ListPosition, at,
         "tag " + std::to_string(index + 1) + " (" + (start ? "" : "/") + std::string(name) + ") is " +
             (start ? "a start tag where an end tag was" : "an end tag where a start tag was") +
             " expected (a root element, an element holding one element with text, then the list): ",
         false);
    return;
  }
  if (index + 1 == ExpectedStarts.size()) listDepth_ = path_.size() + 1;
}

void Scanner::childOpened(std::string_view name, std::uint64_t at) {
  // The element on top is the object or its position child.
  Open& parent = path_.back();
  ObjectState& object = object_;
  const bool inObject = parent.object;
  const std::size_t index = parent.children++;
  if (inObject ? index >= ComparedChildren : index >= ComparedPositionChildren) return;
  std::size_t& names = inObject ? object.names : object.positionNames;
  std::vector<std::string>& first = inObject ? firstNames_ : firstPositionNames_;
  ++names;
  if (object.index == 0) {
    first.emplace_back(name);
    return;
  }
  if (object.shifted || (index < first.size() && sameName(first[index], name))) return;
  const std::string expected = index < first.size() ? asTag(first[index]) : "none";
  object.shifted = true;
  const std::string where = inObject ? "child " + std::to_string(index + 1)
                                     : "child " + std::to_string(index + 1) + " of the object's child 2";
  note(FindingKind::ShiftedChildren, at,
       where + " is " + asTag(name) + " where the first object has " + expected +
           ": the reader takes its value from whichever element stands there");
}

// An object's end: a child the first object had and this one lacks shifts
// the values too.
void Scanner::objectClosed(std::uint64_t at) {
  ObjectState& object = object_;
  if (object.index == 0 || object.shifted) return;
  for (const auto& [names, first, where] :
       {std::tuple(object.names, &firstNames_, "child "),
        std::tuple(object.positionNames, &firstPositionNames_, "child 2's child ")}) {
    if (names < first->size()) {
      object.shifted = true;
      note(FindingKind::ShiftedChildren, at,
           where + std::to_string(names + 1) + " is missing where the first object has " + asTag((*first)[names]) +
               ": the reader takes the value from elsewhere or fails");
      return;
    }
  }
}

void Scanner::startTag() {
  // Read whole first, then noted: a tag cut by the view's end is read
  // again from its '<'.
  const std::size_t findingsBefore = findings_.size();
  Look look{view_, last_, i_};
  const std::size_t atIndex = look.i;
  ++look.i;
  const std::string_view name = look.name();
  attributes_.clear();
  bool selfClosing = false;
  for (;;) {
    look.skipBlanks();
    if (!look.more()) break;
    if (look.current() == '/' && look.startsWith("/>")) {
      selfClosing = true;
      look.i += 2;
      break;
    }
    const char c = look.current();
    if (c == '>') {
      ++look.i;
      break;
    }
    if (c == '<') break;  // not a tag a standard reader reads: the scan takes up the next one
    const std::size_t attributeAt = look.i;
    if (look.name().empty()) {
      ++look.i;
      continue;
    }
    look.skipBlanks();
    if (!look.more() || look.current() != '=') continue;
    ++look.i;
    look.skipBlanks();
    if (!look.more()) break;
    const char quote = look.current();
    if (quote != '"' && quote != '\'') continue;
    ++look.i;
    const std::string_view value = look.upTo(quote);
    attributes_.push_back({attributeAt, quote, look.i, value});
    look.stepUpTo(value.size() + 1);
  }
  i_ = look.i;

  const std::uint64_t at = offsetOf(atIndex);
  tagCounted(true, at, name);
  for (const Attribute& attribute : attributes_) {
    if (attribute.quote == '\'') {
      note(FindingKind::SingleQuotedAttribute, offsetOf(attribute.at),
           "the reader takes a value only in double quotes: it reads this one on to the next '\"'");
    }
    const std::string_view value = attribute.value;
    if (beforeList()) {
      for (std::size_t lt = value.find('<'); lt != std::string_view::npos; lt = value.find('<', lt + 1)) {
        note(FindingKind::LtInAttribute, offsetOf(attribute.valueAt + lt),
             "the reader counts this '<' as a tag: it moves where the list starts", false);
      }
    }
    const std::size_t valueEnd = attribute.valueAt + value.size();
    for (std::size_t amp = value.find('&'); amp != std::string_view::npos; amp = value.find('&', amp + 1)) {
      entity(attribute.valueAt + amp, valueEnd, true);
    }
  }
  if (selfClosing) {
    note(FindingKind::SelfClosingTag, at,
         "the reader takes \"/>\" as part of the attribute list and reads on as if " + asTag(name) +
             " were still open");
  }

  // Where it stands in the standard view's object list.
  const std::size_t depth = path_.size();
  if (!path_.empty() && path_.back().value && !path_.back().valueHeldElement) {
    path_.back().valueHeldElement = true;
    note(FindingKind::ElementInValue, at,
         "an element inside a value: the reader takes the value's first text run only, not what follows " +
             asTag(name));
  }
  bool object = false, value = false;
  if (listDepth_ && depth == *listDepth_) {
    object = true;
    objectOpen_ = true;
    object_ = ObjectState{objects_++};
  } else if (listDepth_ && objectOpen_ && depth == *listDepth_ + 1) {
    const std::size_t index = path_.back().children;
    childOpened(name, at);
    value = isValueChild(index);
  } else if (listDepth_ && objectOpen_ && depth == *listDepth_ + 2 && path_[*listDepth_].children == PositionChild + 1 &&
             path_.size() == *listDepth_ + 2) {
    const std::size_t index = path_.back().children;
    childOpened(name, at);
    value = index < ComparedPositionChildren;
  }
  if (selfClosing) {
    recording_ = false;
    if (object) {
      objectClosed(at);
      objectOpen_ = false;
    }
  } else {
    // Made in place, each field written once.
    Open& open = path_.emplace_back();
    open.nameAt = names_.size();
    open.nameSize = name.size();
    open.object = object;
    open.value = value;
    names_.append(name);
    if (object) {
      recording_ = byShapes_;
      objectAt_ = at;
      objectFindings_ = findingsBefore;
    }
  }
  beginText();
}

// An object just read tag by tag: its shape kept, where it gave no
// finding and the view still holds it.
void Scanner::objectRead(std::uint64_t objectAt) {
  if (findings_.size() != objectFindings_ || objectAt < viewOffset_) return;
  const std::size_t from = static_cast<std::size_t>(objectAt - viewOffset_);
  std::optional<Shape> shape = Shape::of(view_.substr(from, i_ - from));
  if (!shape) return;
  if (shapes_.size() == KeptShapes) shapes_.pop_back();
  shapes_.insert(shapes_.begin(), std::move(*shape));
}

// An object by one of the shapes kept, from its '<': true, with the scan
// past it, when the view holds it whole; false, having changed nothing,
// for the tag-by-tag reading.
bool Scanner::objectByShape() {
  for (std::size_t k = 0; k < shapes_.size(); ++k) {
    std::size_t i = i_;
    if (!shapes_[k].matches(view_, i)) continue;
    if (k != 0) std::rotate(shapes_.begin(), shapes_.begin() + static_cast<std::ptrdiff_t>(k), shapes_.begin() + static_cast<std::ptrdiff_t>(k) + 1);
    object_ = ObjectState{objects_++};
    i_ = i;
    beginText();
    return true;
  }
  return false;
}

void Scanner::endTag() {
  Look look{view_, last_, i_};
  const std::uint64_t at = offsetOf(look.i);
  look.i += 2;
  // Most end tags close the element on top, and say so by its name and '>'.
  std::string_view name;
  if (!path_.empty()) {
    const std::string_view top = nameOf(path_.back());
    if (view_.size() - look.i > top.size() && view_[look.i + top.size()] == '>' &&
        sameName(view_.substr(look.i, top.size()), top)) {
      name = view_.substr(look.i, top.size());
      look.i += top.size();
    }
  }
  const bool matchedTop = name.data() != nullptr;
  if (!matchedTop) name = look.name();
  // The rest of it, whatever it holds, up to its '>'.
  const bool closed = look.i < view_.size() && view_[look.i] == '>';
  i_ = look.i + (closed ? 1 : 0);
  if (!closed) skipTo(">");
  tagCounted(false, at, name);
  // Tolerant of a mismatch: closes up to the element of that name, if open.
  const auto open = std::find_if(path_.rbegin(), path_.rend(), [&](const Open& o) { return sameName(nameOf(o), name); });
  bool objectClosedHere = false;
  if (open != path_.rend()) {
    const std::size_t keep = static_cast<std::size_t>(path_.rend() - open) - 1;
    while (path_.size() > keep) {
      if (path_.back().object) {
        objectClosed(at);
        objectOpen_ = false;
        objectClosedHere = true;
      }
      names_.resize(path_.back().nameAt);
      path_.pop_back();
    }
    if (listDepth_ && path_.size() < *listDepth_) {  // past the list: no more objects
      listDepth_ = std::nullopt;
      listClosed_ = true;
    }
  }
  if (recording_) {
    if (!matchedTop || !closed) {
      recording_ = false;
    } else if (objectClosedHere) {
      recording_ = false;
      objectRead(objectAt_);
    }
  }
  if (closed) beginText();
}

void Scanner::markup() {
  const std::uint64_t at = offsetOf(i_);
  const Look look{view_, last_, i_};
  // Most markup is an element's tag: told by its second byte alone.
  if (look.holds(2) && view_[i_ + 1] != '!' && view_[i_ + 1] != '?') {
    if (view_[i_ + 1] == '/') {
      endTag();
    } else if (!(!shapes_.empty() && !counting_ && listDepth_ && path_.size() == *listDepth_ && !objectOpen_ &&
                 objectByShape())) {
      startTag();
    }
    return;
  }
  recording_ = false;  // an object holding other markup is read tag by tag
  if (look.startsWith("<!--")) {
    note(FindingKind::Comment, at,
         beforeList() ? "the reader counts a comment's '<' as a tag: it moves where the list starts"
                      : "the reader reads a comment as an element named \"!--\"");
    i_ += 4;
    skipTo("-->");
  } else if (look.startsWith("<![CDATA[")) {
    note(FindingKind::Cdata, at, "the reader reads a CDATA section as an element, not as text");
    skipTo("]]>");
  } else if (look.startsWith("<!DOCTYPE")) {
    note(FindingKind::Doctype, at, "the reader counts a document type's '<' as a tag: it moves where the list starts",
         false);
    mode_ = Mode::Doctype;
    doctypeDepth_ = 0;
  } else if (look.startsWith("<?")) {
    note(FindingKind::ProcessingInstruction, at,
         beforeList() ? "the reader counts a processing instruction's '<' as a tag: it moves where the list starts"
                      : "the reader fails on a processing instruction where it reads elements");
    skipTo("?>");
  } else if (look.startsWith("</")) {
    endTag();
  } else {
    startTag();
  }
}

// Past the terminator (true), or to the view's end less what may begin it
// (false).
bool Scanner::skip() {
  const std::size_t found = view_.find(terminator_, i_);
  if (found != std::string_view::npos) {
    i_ = found + terminator_.size();
    beginText();
    return true;
  }
  const std::size_t size = view_.size();
  i_ = last_ ? size : std::max(i_, size - std::min(size, terminator_.size() - 1));
  return false;
}

// A document type, to its '>' outside brackets.
bool Scanner::doctype() {
  for (; i_ < view_.size(); ++i_) {
    const char c = view_[i_];
    if (c == '[') ++doctypeDepth_;
    if (c == ']') --doctypeDepth_;
    if (c == '>' && doctypeDepth_ <= 0) {
      ++i_;
      beginText();
      return true;
    }
  }
  return false;
}

// The reader's list start, looked for in every byte the view holds past
// where the last look ended.
void Scanner::findListStart() {
  while (listArmed_ && !listStart_) {
    const std::uint64_t from = std::max({listFrom_, listScanned_, viewOffset_});
    const std::uint64_t end = offsetOf(view_.size());
    const std::size_t found = from >= end ? std::string_view::npos : view_.find('<', static_cast<std::size_t>(from - viewOffset_));
    if (found == std::string_view::npos) {
      listScanned_ = std::max(from, end);
      return;
    }
    const std::uint64_t at = offsetOf(found);
    if (++listFound_ == grammar::ListStartSkips.size()) {
      listStart_ = at;
      requests_.push_back({at, ListStartRequest});
    } else {
      listFrom_ = at + grammar::ListStartSkips[listFound_];
      listScanned_ = at + 1;
    }
  }
}

// Tells the line, column and excerpt of each finding whose bytes the view
// holds, in offset order, counting the text on the way; the view is kept
// from the first it cannot tell yet, or from the scan's place.
void Scanner::resolve() {
  std::stable_sort(requests_.begin(), requests_.end(),
                   [](const Request& a, const Request& b) { return a.offset < b.offset; });
  const auto heldFrom = [&](std::uint64_t offset) { return static_cast<std::size_t>(offset - viewOffset_); };
  std::size_t told = 0;
  for (; told < requests_.size(); ++told) {
    const Request& request = requests_[told];
    if (request.offset > pos_) break;
    const std::size_t at = heldFrom(request.offset);
    const bool list = request.finding == ListStartRequest;
    if (!last_ && view_.size() - at < (list ? 3 : ExcerptBytes)) break;
    counter_.count(view_.substr(heldFrom(committed_), at - heldFrom(committed_)));
    committed_ = request.offset;
    const detail::TextPosition p = counter_.positionBefore(view_.substr(at));
    if (list) {
      listStartPosition_ = p;
      continue;
    }
    Finding& finding = findings_[request.finding];
    finding.line = p.line;
    finding.column = p.column;
    finding.excerpt = excerptOf(view_.substr(at, ExcerptBytes));
  }
  requests_.erase(requests_.begin(), requests_.begin() + static_cast<std::ptrdiff_t>(told));
  const std::uint64_t upTo = requests_.empty() ? pos_ : std::min(pos_, requests_.front().offset);
  if (upTo > committed_) {
    counter_.count(view_.substr(heldFrom(committed_), static_cast<std::size_t>(upTo - committed_)));
    committed_ = upTo;
  }
}

std::vector<Finding> Scanner::findings(const StageEnd& reader, const CountingSink& rows) {
  if (listPositionFinding_) {
    std::string reads = "the reader finds no object list";
    if (listStart_) {
      const std::string objects = rows.rows == 0   ? "no objects"
                                  : rows.rows == 1 ? "1 object"
                                                   : std::to_string(rows.rows) + " objects";
      reads = "the reader starts its list at line " + std::to_string(listStartPosition_.line) + ", column " +
              std::to_string(listStartPosition_.column) + " and reads " + objects + " from there";
    }
    findings_[*listPositionFinding_].message += reads;
  }
  std::stable_sort(findings_.begin(), findings_.end(),
                   [](const Finding& a, const Finding& b) { return a.offset < b.offset; });
  // The reader's fault, at the same offset, ends the findings.
  if (reader.formatError) {
    const std::uint64_t at = reader.formatError->offset;
    std::erase_if(findings_, [at](const Finding& f) { return f.offset >= at; });
    Finding fault;
    fault.severity = Severity::Error;
    fault.kind = FindingKind::DocumentError;
    fault.offset = at;
    if (reader.faultPosition) {
      fault.line = reader.faultPosition->line;
      fault.column = reader.faultPosition->column;
    }
    fault.excerpt = excerptOf(reader.faultBytes);
    if (rows.listFound) fault.object = rows.rows;
    fault.message = std::string(describe(reader.formatError->fault));
    findings_.push_back(std::move(fault));
  }
  return std::move(findings_);
}

// The source the reader reads, handing each piece to the scan as it comes.
// A failure of the scan's own waits until the reader is done, so that the
// reader's run is never told of it.
class ScannedSource final : public DocumentSource {
 public:
  ScannedSource(std::unique_ptr<DocumentSource> source, Scanner& scanner)
      : source_(std::move(source)), scanner_(scanner) {}
  std::size_t produce(std::span<char> into) override {
    const std::size_t produced = source_->produce(into);
    if (produced != 0 && !failure_) {
      try {
        scanner_.feed({into.data(), produced});
      } catch (...) {
        failure_ = std::current_exception();
      }
    }
    return produced;
  }
  void rethrowFailure() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  std::unique_ptr<DocumentSource> source_;
  Scanner& scanner_;
  std::exception_ptr failure_;
};

}  // namespace

std::vector<Finding> checkSource(std::unique_ptr<DocumentSource> source, std::size_t window, bool byShapes) {
  Scanner scanner(byShapes);
  auto scanned = std::make_unique<ScannedSource>(std::move(source), scanner);
  const ScannedSource& pieces = *scanned;
  DocumentText document(std::move(scanned), window);
  CountingSink rows;
  const StageEnd end = runWholeDocument(scanObjectTable, document, rows, ExcerptBytes);
  pieces.rethrowFailure();
  scanner.finish();
  return scanner.findings(end, rows);
}

std::vector<Finding> checkText(std::string_view text, std::size_t window, bool byShapes) {
  return checkSource(sourceOfText(text), window, byShapes);
}

}  // namespace objtable::check
