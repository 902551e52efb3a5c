// The changes, the rules a value must meet to read back as itself, and the
// words for refusals and results.
#include <algorithm>
#include <string>

#include "objtable/objtable.h"
#include "writer/writer_access.h"

namespace objtable {
namespace {

using detail::WriterAccess;

// These four bytes are the whitespace that valueRefusal refuses at the start of a value, since the
// reader would drop them.
bool isWhitespace(char c) noexcept { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Type, PosX, PosY, Orientation and Player must have text; Name need not.
bool needsText(Field field) noexcept { return field != Field::Name; }

// The result only points into the list's storage, so it lives as long as the list does; the insert
// overload below passes it straight on, and that insert copies every value into owned strings
// before returning.
Edit::Values asValues(std::initializer_list<std::pair<Field, std::string_view>> values) noexcept {
  return {values.begin(), values.size()};
}

}  // namespace

Edit& Edit::set(std::size_t object, Field field, std::string_view bytes) {
  // A Set change always carries exactly one field and value pair, and its `like` is unused. Edit
  // itself checks nothing: a change is judged only when it is replayed through CheckedEdit.
  changes_.push_back({Kind::Set, object, 0, {{field, std::string(bytes)}}});
  return *this;
}

Edit& Edit::remove(std::size_t object) {
  changes_.push_back({Kind::Remove, object, 0, {}});
  return *this;
}

Edit& Edit::insert(std::size_t before, std::size_t like, Values values) {
  // Each view is copied into a std::string, so the edit no longer depends on the caller's buffers
  // once insert returns.
  Change change{Kind::Insert, before, like, {}};
  change.values.reserve(values.size());
  for (const auto& [field, bytes] : values) change.values.emplace_back(field, std::string(bytes));
  changes_.push_back(std::move(change));
  return *this;
}

Edit& Edit::insert(std::size_t before, std::size_t like,
                   std::initializer_list<std::pair<Field, std::string_view>> values) {
  return insert(before, like, asValues(values));
}

std::string_view describe(RefusalReason reason) noexcept {
  switch (reason) {
    case RefusalReason::IndexOutOfRange:
      return "no such object";
    case RefusalReason::PlaceOutOfRange:
      return "no such place: an insertion goes before object 0 to the number of objects";
    case RefusalReason::ObjectRemoved:
      return "the object is removed";
    case RefusalReason::RemovedTwice:
      return "the object is already removed";
    case RefusalReason::NothingToCopy:
      return "the map has no object to copy";
    case RefusalReason::HoldsLessThan:
      return "the value holds '<', which would end it";
    case RefusalReason::HoldsNul:
      return "the value holds a NUL byte, which would cut it";
    case RefusalReason::LeadingWhitespace:
      return "the value begins with whitespace, which the reader drops";
    case RefusalReason::TooLong:
      return "the value is over 4096 bytes";
    case RefusalReason::Empty:
      return "the value is empty, and the reader needs its text";
    case RefusalReason::NameWouldShift:
      return "an empty name would make the element's next text the name";
    case RefusalReason::BadLevel:
      return "the compression level is not one of 0 to 9";
  }
  // Reached only for a reason value that no case names.
  return "refused";
}

// Builds the prefix from whichever parts the refusal holds. For example, object 2 removed twice
// gives "object 2: the object is already removed". A refusal with no object, place or field, such
// as BadLevel, gives the description alone.
std::string Refusal::message() const {
  std::string text;
  if (before) {
    text = "insertion before object " + std::to_string(*before);
    if (object) text += " (a copy of object " + std::to_string(*object) + ")";
  } else if (object) {
    text = "object " + std::to_string(*object);
  }
  if (field) text += (text.empty() ? "" : ", ") + std::string(columnName(*field));
  if (!text.empty()) text += ": ";
  return text + std::string(describe(reason));
}

std::optional<RefusalReason> valueRefusal(Field field, std::string_view bytes) noexcept {
  // An empty value is judged first: only Name may be empty. The other checks run in a fixed order,
  // so a value holding both '<' and NUL reports HoldsLessThan. Only the first byte is tested for
  // whitespace.
  if (bytes.empty()) return needsText(field) ? std::optional(RefusalReason::Empty) : std::nullopt;
  if (bytes.size() > LongestValue) return RefusalReason::TooLong;
  if (bytes.find('<') != std::string_view::npos) return RefusalReason::HoldsLessThan;
  if (bytes.find('\0') != std::string_view::npos) return RefusalReason::HoldsNul;
  if (isWhitespace(bytes.front())) return RefusalReason::LeadingWhitespace;
  return std::nullopt;
}

// One removal flag per source object. Its size is the object count that bounds every index.
// Without a source, the empty-Name check against later runs is skipped.
CheckedEdit::CheckedEdit(std::size_t objects) : removed_(objects, false) {}

CheckedEdit::CheckedEdit(const EditSource& source) : removed_(source.objects(), false), source_(&source) {}

// An empty Name over an element that holds a later run would read that run.
std::optional<RefusalReason> CheckedEdit::valueRefusalAt(std::size_t object, Field field,
                                                         std::string_view bytes) const noexcept {
  if (const auto why = valueRefusal(field, bytes)) return why;
  // Only an empty Name on an existing object of a known source goes on to the lookup of the
  // source's runs.
  if (field != Field::Name || !bytes.empty() || source_ == nullptr || object >= removed_.size()) return std::nullopt;
  if (!WriterAccess::laterNameAt(*source_, object)) return std::nullopt;
  return RefusalReason::NameWouldShift;
}

std::optional<Refusal> CheckedEdit::set(std::size_t object, Field field, std::string_view bytes) {
  // `edit_.size()` is the index this change would take, because only accepted changes are
  // appended. The reason starts as IndexOutOfRange, and each comma expression sets the fields and
  // then returns the refusal.
  Refusal refusal{edit_.size(), object, std::nullopt, std::nullopt, RefusalReason::IndexOutOfRange};
  if (object >= removed_.size()) return refusal;
  // Order matters: a set followed by a remove of the same object is accepted, but a remove
  // followed by a set is refused.
  if (removed_[object]) return refusal.reason = RefusalReason::ObjectRemoved, refusal;
  if (const auto why = valueRefusalAt(object, field, bytes)) return refusal.field = field, refusal.reason = *why, refusal;
  edit_.set(object, field, bytes);
  return std::nullopt;
}

std::optional<Refusal> CheckedEdit::remove(std::size_t object) {
  Refusal refusal{edit_.size(), object, std::nullopt, std::nullopt, RefusalReason::IndexOutOfRange};
  if (object >= removed_.size()) return refusal;
  if (removed_[object]) return refusal.reason = RefusalReason::RemovedTwice, refusal;
  // The flag is set only after both checks pass, so a refused removal leaves the state unchanged.
  removed_[object] = true;
  edit_.remove(object);
  return std::nullopt;
}

// `like` may be an object the edit removes: the copy is of the source's.
std::optional<Refusal> CheckedEdit::insert(std::size_t before, std::size_t like, Edit::Values values) {
  // With 3 objects, `before` may be 0 to 3, where 3 means after the last object, so 4 is refused
  // as PlaceOutOfRange and `like` 3 as IndexOutOfRange. The values are judged against `like`,
  // whose element the copy takes.
  Refusal refusal{edit_.size(), like, before, std::nullopt, RefusalReason::NothingToCopy};
  if (removed_.empty()) return refusal;
  if (before > removed_.size()) return refusal.reason = RefusalReason::PlaceOutOfRange, refusal;
  if (like >= removed_.size()) return refusal.reason = RefusalReason::IndexOutOfRange, refusal;
  for (const auto& [field, bytes] : values) {
    // The first refused value stops the check, and none of the values are recorded.
    if (const auto why = valueRefusalAt(like, field, bytes)) return refusal.field = field, refusal.reason = *why, refusal;
  }
  edit_.insert(before, like, values);
  return std::nullopt;
}

// Only '&', '<' and '>' are replaced; quotes pass through unchanged. For example, "a<b&c" becomes
// "a&lt;b&amp;c". The reserved size is a lower bound that grows as entities are added.
std::string escapeText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string WriteResult::message() const {
  switch (outcome_) {
    case WriteOutcome::Written:
      return "wrote " + std::to_string(size_) + " bytes";
    case WriteOutcome::SourceFailed:
      return "source not read: " + source_.message();
    case WriteOutcome::Refused:
      // A Refused result that holds no refusal reads "refused: a change".
      return "refused: " + (refusal_ ? refusal_->message() : std::string("a change"));
    case WriteOutcome::WriteFailed:
      return "not written: " + error_.message();
  }
  return "not written";
}

}  // namespace objtable
