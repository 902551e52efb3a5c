// The check's scan. It reads the text as a standard XML reader would
// (either quote, comments, sections, instructions, self-closing tags) and
// notes each construct this reader reads otherwise, with the standard
// view's object list; the reader's own run gives the fault and stops the
// findings there.
#include "check/document_check.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "check/excerpt.h"
#include "document/document_text.h"
#include "document/position_counter.h"
#include "stage/document_stage.h"
#include "stage/grammar.h"
#include "structural/block_cursor.h"
#include "structural/object_scan.h"

namespace objtable::check {
namespace {

using namespace std::string_literals;
using structural::BlockCursor;
using grammar::isWhitespace;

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
// The object's children whose first text run is a value.
bool isValueChild(std::size_t index) noexcept {
  return index < grammar::ObjectChildValues.size() && grammar::ObjectChildValues[index].has_value();
}

std::string quoted(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  out += '<';
  out += name;
  out += '>';
  return out;
}

// Where the reader's object list begins: its seventh '<' after the
// declaration, a '<' right after the fourth not counted (none: no list).
std::optional<std::size_t> readerListStart(std::string_view text, std::size_t afterDeclaration) {
  std::size_t at = afterDeclaration;
  for (const std::size_t skip : {0, 1, 1, 1, 2, 1, 1}) {
    if (text.size() - at < skip) return std::nullopt;
    at = text.find('<', at + skip);
    if (at == std::string_view::npos) return std::nullopt;
  }
  return at;
}

class NoSlides final : public structural::SlideListener {
 public:
  void beforeSlide() override {}
};

// Counts what the reader hands over.
class CountingSink final : public RowSink {
 public:
  void beginTable() override { listFound = true; }
  void addRow(const Row&) override { ++rows; }
  bool listFound = false;
  std::size_t rows = 0;
};

class Scanner {
 public:
  Scanner(std::string_view text, std::size_t window)
      : text_(text),
        // The scan looks ahead in the text itself; the cursor's window only
        // classifies, and slides, so it holds no copy of the whole text.
        document_(text, window),
        cursor_(document_, structural::classifierOf(chosenInstructionSet()), listener_) {}

  std::vector<Finding> run();

 private:
  // Names are views into the text, which outlives the scan.
  struct Open {
    std::string_view name;
    std::size_t at;
    bool object = false;
    bool value = false;          // its first text run is a value
    bool valueHeldElement = false;
    std::size_t children = 0;
  };
  struct ObjectState {
    std::size_t index = 0;
    bool shifted = false;  // said once per object
    std::vector<std::string_view> names;
    std::vector<std::string_view> positionNames;
  };

  bool more() { return !cursor_.atEnd(); }
  std::size_t here() const noexcept { return cursor_.position(); }
  void stepUpTo(std::size_t n) {
    while (n > 0 && more()) {
      const std::size_t piece = std::min(n, cursor_.left());
      cursor_.step(piece);
      n -= piece;
    }
  }
  // The text from the cursor on: the scan looks ahead in it, and moves
  // only by the cursor.
  std::string_view ahead() const noexcept { return text_.substr(std::min<std::size_t>(here(), text_.size())); }
  void skipPast(std::string_view terminator) {
    const std::size_t found = ahead().find(terminator);
    stepUpTo(found == std::string_view::npos ? ahead().size() : found + terminator.size());
  }
  void skipBlanks() {
    const std::string_view rest = ahead();
    std::size_t n = 0;
    while (n < rest.size() && isWhitespace(rest[n])) ++n;
    stepUpTo(n);
  }
  std::string_view nameHere() {
    const std::string_view rest = ahead();
    std::size_t n = 0;
    while (n < rest.size() && !isWhitespace(rest[n]) && rest[n] != '>' && rest[n] != '/' && rest[n] != '=' &&
           rest[n] != '<') {
      ++n;
    }
    stepUpTo(n);
    return rest.substr(0, n);
  }

  void note(FindingKind kind, std::size_t at, std::string message, bool inObject = true) {
    Finding finding;
    finding.severity = kind == FindingKind::DocumentError ? Severity::Error : Severity::Warning;
    finding.kind = kind;
    finding.offset = at;
    if (inObject && objectOpen_) finding.object = object_.index;
    finding.message = std::move(message);
    findings_.push_back(std::move(finding));
  }

  void declaration();
  void markup();
  void startTag();
  void endTag();
  void text();
  void entities(std::string_view run, std::size_t at);
  void tagCounted(bool start, std::size_t at, std::string_view name);
  void childOpened(std::string_view name, std::size_t at);
  void objectClosed(std::size_t at);
  bool beforeList() const noexcept { return !listDepth_ && !listClosed_; }
  void runReader();
  void readerFault();

  std::string_view text_;
  NoSlides listener_;
  DocumentText document_;
  BlockCursor cursor_;
  std::vector<Finding> findings_;
  std::vector<Open> path_;
  std::size_t afterDeclaration_ = 0;
  std::size_t tagsCounted_ = 0;
  bool shapeBroken_ = false;
  bool listClosed_ = false;
  // The reader's own run: its fault, and the objects it read.
  std::optional<FormatError> readerError_;
  bool readerListFound_ = false;
  std::size_t readerRows_ = 0;
  std::optional<std::size_t> listDepth_;  // the path's size inside the list element
  ObjectState object_;  // kept from one object to the next, for its room
  bool objectOpen_ = false;
  std::size_t objects_ = 0;
  std::vector<std::string_view> firstNames_, firstPositionNames_;
};

// The declaration, read as a standard reader reads it, against the one the
// reader accepts; each kind of difference named once.
void Scanner::declaration() {
  if (!cursor_.startsWith("<?xml") || (cursor_.holds(6) && !isWhitespace(cursor_.rest()[5]) && cursor_.rest()[5] != '?')) {
    return;
  }
  const std::size_t at = here();
  cursor_.step(5);
  std::vector<std::string> names, values;
  // The reader takes spaces between the pairs and before "?>", and nothing
  // else: no other whitespace, none around '='.
  bool singleQuotes = false, otherSeparators = false;
  const auto spacesOnly = [&](std::size_t from) {
    return std::all_of(text_.begin() + static_cast<std::ptrdiff_t>(from),
                       text_.begin() + static_cast<std::ptrdiff_t>(here()), [](char c) { return c == ' '; });
  };
  for (;;) {
    const std::size_t before = here();
    skipBlanks();
    if (!spacesOnly(before)) otherSeparators = true;
    if (!more() || cursor_.current() == '?') break;
    if (here() == before) otherSeparators = true;  // no space at all before a name
    std::string name(nameHere());
    if (name.empty()) {
      skipPast("?>");
      break;
    }
    const std::size_t beforeEquals = here();
    skipBlanks();
    if (!more() || cursor_.current() != '=') break;
    if (here() != beforeEquals) otherSeparators = true;
    cursor_.step();
    const std::size_t afterEquals = here();
    skipBlanks();
    if (here() != afterEquals) otherSeparators = true;
    if (!more()) break;
    const char quote = cursor_.current();
    if (quote != '"' && quote != '\'') break;
    if (quote == '\'') singleQuotes = true;
    cursor_.step();
    const std::string_view rest = ahead();
    const std::string value(rest.substr(0, rest.find(quote)));
    stepUpTo(value.size() + 1);
    names.push_back(std::move(name));
    values.push_back(std::move(value));
  }
  // The reader ends it at its '?' and passes the next byte whatever it is.
  const bool otherEnd = more() && cursor_.current() == '?' && !cursor_.startsWith("?>");
  if (more() && cursor_.current() == '?') stepUpTo(2);
  afterDeclaration_ = here();
  // The reader passes any text before it; a standard reader only a byte
  // order mark.
  const std::string_view before = text_.substr(0, at);
  const bool textBefore = !before.empty() && before != "\xEF\xBB\xBF";
  const std::string_view written = text_.substr(at, here() - at);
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
  note(FindingKind::Declaration, at,
       "the reader accepts only " + acceptedDeclaration() + "; this one differs in " + named, false);
}

// The references in a run of text or a value that begins at `at`: each
// one the five XML entities and character references do not cover.
void Scanner::entities(std::string_view run, std::size_t at) {
  static constexpr std::string_view Known[] = {"lt", "gt", "amp", "apos", "quot"};
  for (std::size_t amp = run.find('&'); amp != std::string_view::npos; amp = run.find('&', amp + 1)) {
    const std::string_view from = run.substr(amp + 1);
    std::size_t n = 0;
    while (n < from.size() && n <= 32 && from[n] != ';' && from[n] != '&' && from[n] != '<' && !isWhitespace(from[n])) ++n;
    const bool closed = n < from.size() && from[n] == ';';
    const std::string_view name = from.substr(0, n);
    bool known = closed && std::find(std::begin(Known), std::end(Known), name) != std::end(Known);
    if (closed && name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x';
      const std::string_view digits = name.substr(hex ? 2 : 1);
      known = !digits.empty() && std::all_of(digits.begin(), digits.end(), [hex](char c) {
        return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
      });
    }
    if (!known) {
      std::string message(1, '&');
      message += name;
      if (closed) message += ';';
      message +=
          " is none of the five XML entities nor a character reference: a standard XML reader rejects it, this "
          "reader keeps it as written";
      note(FindingKind::UnknownEntity, at + amp, std::move(message));
    }
  }
}

// A text run up to the next '<'.
void Scanner::text() {
  const std::size_t from = here();
  cursor_.advanceTo<structural::Open>();
  const std::string_view run = text_.substr(from, here() - from);
  if (!path_.empty() && path_.back().object) {
    const std::size_t stray = run.find_first_not_of(" \t\r\n");
    if (stray != std::string_view::npos) {
      note(FindingKind::TextInObject, from + stray, "text directly inside an object: the reader ignores it");
    }
  }
  entities(run, from);
}

// The first six start and end tags, against the shape the reader counts on.
void Scanner::tagCounted(bool start, std::size_t at, std::string_view name) {
  if (shapeBroken_ || listDepth_ || listClosed_ || tagsCounted_ >= ExpectedStarts.size()) return;
  const std::size_t index = tagsCounted_++;
  if (start != ExpectedStarts[index]) {
    shapeBroken_ = true;
    const std::optional<std::size_t> list = readerListStart(text_, afterDeclaration_);
    std::string reads = "the reader finds no object list";
    if (list) {
      const detail::TextPosition p = detail::textPositionAt(text_, *list);
      const std::string objects = readerRows_ == 0   ? "no objects"
                                  : readerRows_ == 1 ? "1 object"
                                                     : std::to_string(readerRows_) + " objects";
      reads = "the reader starts its list at line " + std::to_string(p.line) + ", column " + std::to_string(p.column) +
              " and reads " + objects + " from there";
    }
    note(FindingKind::ListPosition, at,
         "tag " + std::to_string(index + 1) + " (" + (start ? "" : "/") + std::string(name) + ") is " +
             (start ? "a start tag where an end tag was" : "an end tag where a start tag was") +
             " expected (a root element, an element holding one element with text, then the list): " + reads,
         false);
    return;
  }
  if (index + 1 == ExpectedStarts.size()) listDepth_ = path_.size() + 1;
}

void Scanner::childOpened(std::string_view name, std::size_t at) {
  // The element on top is the object or its position child.
  Open& parent = path_.back();
  ObjectState& object = object_;
  const bool inObject = parent.object;
  const std::size_t index = parent.children++;
  if (inObject ? index >= ComparedChildren : index >= ComparedPositionChildren) return;
  std::vector<std::string_view>& names = inObject ? object.names : object.positionNames;
  std::vector<std::string_view>& first = inObject ? firstNames_ : firstPositionNames_;
  names.push_back(name);
  if (object.index == 0) {
    first.push_back(name);
    return;
  }
  if (object.shifted || (index < first.size() && first[index] == name)) return;
  const std::string expected = index < first.size() ? quoted(first[index]) : "none";
  object.shifted = true;
  const std::string where = inObject ? "child " + std::to_string(index + 1)
                                     : "child " + std::to_string(index + 1) + " of the object's child 2";
  note(FindingKind::ShiftedChildren, at,
       where + " is " + quoted(name) + " where the first object has " + expected +
           ": the reader takes its value from whichever element stands there");
}

// An object's end: a child the first object had and this one lacks shifts
// the values too.
void Scanner::objectClosed(std::size_t at) {
  ObjectState& object = object_;
  if (object.index == 0 || object.shifted) return;
  for (const auto& [names, first, where] :
       {std::tuple(&object.names, &firstNames_, "child "), std::tuple(&object.positionNames, &firstPositionNames_,
                                                                       "child 2's child ")}) {
    if (names->size() < first->size()) {
      object.shifted = true;
      note(FindingKind::ShiftedChildren, at,
           where + std::to_string(names->size() + 1) + " is missing where the first object has " +
               quoted((*first)[names->size()]) + ": the reader takes the value from elsewhere or fails");
      return;
    }
  }
}

void Scanner::startTag() {
  const std::size_t at = here();
  cursor_.step();
  const std::string_view name = nameHere();
  tagCounted(true, at, name);
  bool selfClosing = false;
  for (;;) {
    skipBlanks();
    if (!more()) break;
    if (cursor_.startsWith("/>")) {
      selfClosing = true;
      cursor_.step(2);
      break;
    }
    const char c = cursor_.current();
    if (c == '>') {
      cursor_.step();
      break;
    }
    if (c == '<') break;  // not a tag a standard reader reads: the scan takes up the next one
    const std::size_t attributeAt = here();
    if (nameHere().empty()) {
      cursor_.step();
      continue;
    }
    skipBlanks();
    if (!more() || cursor_.current() != '=') continue;
    cursor_.step();
    skipBlanks();
    if (!more()) break;
    const char quote = cursor_.current();
    if (quote != '"' && quote != '\'') continue;
    if (quote == '\'') {
      note(FindingKind::SingleQuotedAttribute, attributeAt,
           "the reader takes a value only in double quotes: it reads this one on to the next '\"'");
    }
    cursor_.step();
    const std::size_t valueAt = here();
    const std::string_view rest = ahead();
    const std::string_view value = rest.substr(0, rest.find(quote));
    if (beforeList()) {
      for (std::size_t lt = value.find('<'); lt != std::string_view::npos; lt = value.find('<', lt + 1)) {
        note(FindingKind::LtInAttribute, valueAt + lt,
             "the reader counts this '<' as a tag: it moves where the list starts", false);
      }
    }
    entities(value, valueAt);
    stepUpTo(value.size() + 1);
  }
  if (selfClosing) {
    note(FindingKind::SelfClosingTag, at,
         "the reader takes \"/>\" as part of the attribute list and reads on as if " + quoted(name) +
             " were still open");
  }

  // Where it stands in the standard view's object list.
  const std::size_t depth = path_.size();
  Open open{name, at};
  if (!path_.empty() && path_.back().value && !path_.back().valueHeldElement) {
    path_.back().valueHeldElement = true;
    note(FindingKind::ElementInValue, at,
         "an element inside a value: the reader takes the value's first text run only, not what follows " +
             quoted(name));
  }
  if (listDepth_ && depth == *listDepth_) {
    open.object = true;
    objectOpen_ = true;
    object_.index = objects_++;
    object_.shifted = false;
    object_.names.clear();
    object_.positionNames.clear();
  } else if (listDepth_ && objectOpen_ && depth == *listDepth_ + 1) {
    const std::size_t index = path_.back().children;
    childOpened(name, at);
    open.value = isValueChild(index);
  } else if (listDepth_ && objectOpen_ && depth == *listDepth_ + 2 && path_[*listDepth_].children == PositionChild + 1 &&
             path_.size() == *listDepth_ + 2) {
    const std::size_t index = path_.back().children;
    childOpened(name, at);
    open.value = index < ComparedPositionChildren;
  }
  if (selfClosing) {
    if (open.object) {
      objectClosed(at);
      objectOpen_ = false;
    }
    return;
  }
  path_.push_back(std::move(open));
}

void Scanner::endTag() {
  const std::size_t at = here();
  cursor_.step(2);
  const std::string_view name = nameHere();
  skipPast(">");
  tagCounted(false, at, name);
  // Tolerant of a mismatch: closes up to the element of that name, if open.
  auto open = std::find_if(path_.rbegin(), path_.rend(), [&](const Open& o) { return o.name == name; });
  if (open == path_.rend()) return;
  const std::size_t keep = static_cast<std::size_t>(path_.rend() - open) - 1;
  while (path_.size() > keep) {
    if (path_.back().object) {
      objectClosed(at);
      objectOpen_ = false;
    }
    path_.pop_back();
  }
  if (listDepth_ && path_.size() < *listDepth_) {  // past the list: no more objects
    listDepth_ = std::nullopt;
    listClosed_ = true;
  }
}

void Scanner::markup() {
  const std::size_t at = here();
  const std::string_view rest = ahead();
  // Most markup is an element's tag: told by its second byte alone.
  if (rest.size() >= 2 && rest[1] != '!' && rest[1] != '?') {
    if (rest[1] == '/') {
      endTag();
    } else {
      startTag();
    }
    return;
  }
  if (cursor_.startsWith("<!--")) {
    note(FindingKind::Comment, at,
         beforeList() ? "the reader counts a comment's '<' as a tag: it moves where the list starts"
                      : "the reader reads a comment as an element named \"!--\"");
    cursor_.step(4);
    skipPast("-->");
  } else if (cursor_.startsWith("<![CDATA[")) {
    note(FindingKind::Cdata, at, "the reader reads a CDATA section as an element, not as text");
    skipPast("]]>");
  } else if (cursor_.startsWith("<!DOCTYPE")) {
    note(FindingKind::Doctype, at, "the reader counts a document type's '<' as a tag: it moves where the list starts",
         false);
    const std::string_view rest = ahead();
    std::size_t n = 0;
    for (int depth = 0; n < rest.size(); ++n) {
      if (rest[n] == '[') ++depth;
      if (rest[n] == ']') --depth;
      if (rest[n] == '>' && depth <= 0) break;
    }
    stepUpTo(n + 1);
  } else if (cursor_.startsWith("<?")) {
    note(FindingKind::ProcessingInstruction, at,
         beforeList() ? "the reader counts a processing instruction's '<' as a tag: it moves where the list starts"
                      : "the reader fails on a processing instruction where it reads elements");
    skipPast("?>");
  } else if (cursor_.startsWith("</")) {
    endTag();
  } else {
    startTag();
  }
}

// The reader's own run, as a read runs it.
void Scanner::runReader() {
  DocumentText document(text_);
  CountingSink rows;
  const StageEnd end = runWholeDocument(scanObjectTable, document, rows);
  readerError_ = end.formatError;
  readerListFound_ = rows.listFound;
  readerRows_ = rows.rows;
}

// The reader's fault, at the same offset, ends the findings.
void Scanner::readerFault() {
  if (!readerError_) return;
  const std::uint64_t at = readerError_->offset;
  std::erase_if(findings_, [at](const Finding& f) { return f.offset >= at; });
  Finding fault;
  fault.severity = Severity::Error;
  fault.kind = FindingKind::DocumentError;
  fault.offset = at;
  if (readerListFound_) fault.object = readerRows_;
  fault.message = std::string(describe(readerError_->fault));
  findings_.push_back(std::move(fault));
}

std::vector<Finding> Scanner::run() {
  runReader();
  cursor_.advanceTo<structural::Open>();  // as the reader does
  if (more()) declaration();
  while (more()) {
    text();
    if (more()) markup();
  }
  std::stable_sort(findings_.begin(), findings_.end(),
                   [](const Finding& a, const Finding& b) { return a.offset < b.offset; });
  readerFault();
  // Lines and columns, counted once through the text from one finding to
  // the next.
  detail::PositionCounter counter;
  std::uint64_t counted = 0;
  for (Finding& finding : findings_) {
    const std::uint64_t at = std::min<std::uint64_t>(finding.offset, text_.size());
    counter.count(text_.substr(counted, at - counted));
    counted = at;
    const detail::TextPosition p = counter.positionBefore(text_.substr(at));
    finding.line = p.line;
    finding.column = p.column;
    finding.excerpt = excerptOf(text_.substr(at));
  }
  return std::move(findings_);
}

}  // namespace

std::vector<Finding> checkText(std::string_view text, std::size_t window) { return Scanner(text, window).run(); }

}  // namespace objtable::check
