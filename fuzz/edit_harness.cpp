// The edit harness. The expected refusal, document and table are worked
// out here from the rules and the reference reader, never from the writer.
#include "edit_harness.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "container_builder.h"
#include "expected_rewrite.h"
#include "objtable/objtable.h"

namespace objtable::fuzz {
namespace {

using testing::TestChange;

// Aborts rather than asserting, so a failed check ends the run as a crash whether or not NDEBUG is
// set.
void require(bool holds) {
  if (!holds) std::abort();
}

struct Input {
  std::vector<TestChange> changes;
  std::string document;
};

// next() yields 0 once the bytes run out, so a short input gets zero fields, and the loop can stop
// with fewer changes than the count byte asked for. Example: bytes 2,k,5,3,0,4,a,b,c,d give a
// count of 2, then a change on object 5 like 3, field 0, and a four-byte value "abcd".
Input inputOf(std::span<const std::uint8_t> bytes) {
  Input input;
  std::size_t at = 0;
  const auto next = [&]() -> std::uint8_t { return at < bytes.size() ? bytes[at++] : 0; };
  const std::size_t count = next() % 8;
  for (std::size_t i = 0; i < count && at < bytes.size(); ++i) {
    TestChange change{static_cast<TestChange::Kind>(next() % 3), next(), 0, {}};
    change.like = next();
    const Field field = static_cast<Field>(next() % FieldCount);
    const std::uint8_t length = next();
    std::string value;
    // 4097 bytes is one over the 4096 that readsBack allows, so this value is always refused.
    if (length == 255) {
      value.assign(4097, 'x');
    } else {
      for (std::uint8_t j = 0; j < length % 16 && at < bytes.size(); ++j) value += static_cast<char>(next());
    }
    // Object bytes of 200 and over stand for indexes far out of range.
    if (change.object >= 200) change.object = static_cast<std::size_t>(-1) - change.object;
    // An insert carries a value only for an odd length byte, a set always carries exactly one, and
    // a remove none; expectedTable reads values[0] of a set on this basis.
    if (change.kind == TestChange::Insert) {
      if (length % 2 == 1) change.values.emplace_back(field, value);
    } else if (change.kind == TestChange::Set) {
      change.values.emplace_back(field, value);
    }
    input.changes.push_back(std::move(change));
  }
  // The document is whatever follows the changes; at never passes the size, because next() only
  // advances while in range.
  input.document.assign(reinterpret_cast<const char*>(bytes.data()) + at, bytes.size() - at);
  return input;
}

bool blank(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// The value rules, as stated.
bool readsBack(Field field, const std::string& value) {
  // Only Name may be empty; any other field with an empty value is refused.
  if (value.empty()) return field == Field::Name;
  return value.size() <= 4096 && value.find('<') == std::string::npos && value.find('\0') == std::string::npos &&
         !blank(value.front());
}

// The first change the rules refuse for its index or value, if any.
std::optional<std::size_t> firstRefused(const std::vector<TestChange>& changes, std::size_t objects) {
  // Tracks earlier removals, so a later set or remove of the same object is refused at that
  // change's index.
  std::vector<bool> removed(objects, false);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const TestChange& c = changes[i];
    bool ok = true;
    for (const auto& [field, value] : c.values) ok = ok && readsBack(field, value);
    if (c.kind == TestChange::Insert) {
      // An insert may go at index objects (the end), but its model like must be an existing
      // object, so with no objects every insert is refused.
      ok = ok && objects > 0 && c.object <= objects && c.like < objects;
    } else {
      ok = ok && c.object < objects && !removed[c.object];
      if (ok && c.kind == TestChange::Remove) removed[c.object] = true;
    }
    if (!ok) return i;
  }
  return std::nullopt;
}

std::string valueOf(const Object& object, Field field) {
  // The array follows the Field order, since the field's number indexes it.
  const std::string_view values[] = {object.type, object.posX, object.posY, object.orientation, object.player, object.name};
  return std::string(values[static_cast<int>(field)]);
}

// The table the changes should read back as.
std::vector<std::vector<std::string>> expectedTable(const Table& source, const std::vector<TestChange>& changes) {
  const std::size_t n = source.size();
  const auto rowOf = [&](std::size_t object) {
    std::vector<std::string> row;
    for (std::size_t f = 0; f < FieldCount; ++f) row.push_back(valueOf(source[object], static_cast<Field>(f)));
    return row;
  };
  std::vector<std::vector<std::string>> rows;
  std::vector<std::vector<std::string>> edited;
  std::vector<bool> removed(n, false);
  // Slot i holds the rows inserted before original object i, and slot n holds those appended at
  // the end; inserts at one index keep their order.
  std::vector<std::vector<std::vector<std::string>>> inserted(n + 1);
  for (std::size_t i = 0; i < n; ++i) edited.push_back(rowOf(i));
  for (const TestChange& c : changes) {
    // Two sets of the same field leave the later value.
    if (c.kind == TestChange::Set) edited[c.object][static_cast<int>(c.values[0].first)] = c.values[0].second;
    if (c.kind == TestChange::Remove) removed[c.object] = true;
    if (c.kind == TestChange::Insert) {
      std::vector<std::string> row = rowOf(c.like);
      for (const auto& [field, value] : c.values) row[static_cast<int>(field)] = value;
      inserted[c.object].push_back(row);
    }
  }
  // Example: two objects, an insert at 1 and a remove of 0 give the inserted row and then object
  // 1's row.
  for (std::size_t i = 0; i <= n; ++i) {
    for (const auto& row : inserted[i]) rows.push_back(row);
    if (i < n && !removed[i]) rows.push_back(edited[i]);
  }
  return rows;
}

}  // namespace

int runEdit(std::span<const std::uint8_t> bytes) {
  const Input input = inputOf(bytes);
  const std::string container = testing::containerOf(input.document);
  const std::span<const std::byte> source(reinterpret_cast<const std::byte*>(container.data()), container.size());
  const WriteResult written = rewriteBytes(source, testing::editOf(input.changes), {1});
  const std::optional<std::size_t> objects = testing::referenceObjectCount(input.document);
  // The reference reader could not count the objects, so the writer must fail on the source
  // itself.
  if (!objects) {
    require(written.outcome() == WriteOutcome::SourceFailed);
    return 0;
  }
  const std::optional<std::size_t> refused = firstRefused(input.changes, *objects);
  if (refused) {
    // The refusal must name the very change that firstRefused found first.
    require(written.outcome() == WriteOutcome::Refused && written.refusal()->change == *refused);
    return 0;
  }
  if (!written) {
    // Only an emptied name over a later run is refused past the value rules.
    require(written.outcome() == WriteOutcome::Refused &&
            written.refusal()->reason == RefusalReason::NameWouldShift);
    // at() throws if the refusal names a change that was never made, which also stops the run.
    const TestChange& change = input.changes.at(written.refusal()->change);
    require(change.kind != TestChange::Remove);
    return 0;
  }
  const DocumentResult out = readDocumentBytes(written.bytes());
  // The rewritten document must equal the splice that expectedDocument works out from the
  // reference reader.
  require(out.ok() && out.document() == testing::expectedDocument(input.document, input.changes));
  const Result back = readBytes(written.bytes());
  // The table before the edits comes from the unedited container, and the expected rows are built
  // from it.
  const Result before = readBytes(source);
  require(back.ok() && before.ok());
  const auto rows = expectedTable(before.table(), input.changes);
  require(back.table().size() == rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t f = 0; f < FieldCount; ++f) require(valueOf(back.table()[i], static_cast<Field>(f)) == rows[i][f]);
  }
  return 0;
}

}  // namespace objtable::fuzz
