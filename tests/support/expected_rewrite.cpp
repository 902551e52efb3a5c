// The expected document, from the reference reader's places.
#include "expected_rewrite.h"

#include <map>

#include "document/document_text.h"
#include "reference/object_table.h"
#include "stage/format_error.h"

namespace objtable::testing {
namespace {

// Discards every row, so running the reference reader yields only the places it records.
class NoRows final : public RowSink {
 public:
  void beginTable() override {}
  void addRow(const Row&) override {}
};

// Runs the reference reader; a FormatError from it means the document is not read whole, and the
// callers then give no answer.
std::optional<RecordedList> recorded(std::string_view document) {
  DocumentText text(document);
  NoRows rows;
  RecordedList places;
  try {
    exportObjectTable(text, rows, places);
  } catch (const FormatError&) {
    return std::nullopt;
  }
  return places;
}

// The bytes of [begin, end) with each (place, replacement) put in: a
// replacement takes the run recorded at its place.
std::string spliced(std::string_view document, std::uint64_t begin, std::uint64_t end,
                    const std::map<std::uint64_t, std::pair<std::uint64_t, std::string>>& replacements) {
  // Replacements go in ascending order of place, as the map keeps them; each copies the bytes up
  // to its run, adds its new bytes, then skips to the run's end. For [10, 30) with {15: (18,
  // "xy")}: bytes 10-14, "xy", then bytes 18-29.
  std::string out;
  std::uint64_t at = begin;
  for (const auto& [from, replacement] : replacements) {
    out.append(document.substr(at, from - at));
    out.append(replacement.second);
    at = replacement.first;
  }
  out.append(document.substr(at, end - at));
  return out;
}

}  // namespace

Edit editOf(const std::vector<TestChange>& changes) {
  Edit edit;
  // Applies the changes in their order; a Set passes only its first value.
  for (const TestChange& change : changes) {
    if (change.kind == TestChange::Set) edit.set(change.object, change.values.at(0).first, change.values.at(0).second);
    if (change.kind == TestChange::Remove) edit.remove(change.object);
    if (change.kind == TestChange::Insert) {
      std::vector<std::pair<Field, std::string_view>> values(change.values.begin(), change.values.end());
      edit.insert(change.object, change.like, values);
    }
  }
  return edit;
}

std::optional<std::size_t> referenceObjectCount(std::string_view document) {
  const auto places = recorded(document);
  if (!places) return std::nullopt;
  return places->objects.size();
}

std::optional<std::string> expectedDocument(std::string_view document, const std::vector<TestChange>& changes) {
  const auto places = recorded(document);
  if (!places) return std::nullopt;
  const auto& objects = places->objects;
  const std::size_t n = objects.size();
  // With no objects there is nothing to change, so the document stands as it is.
  if (n == 0) return std::string(document);

  // Each object's replacements by run, the last set of a value winning.
  using Replacements = std::map<std::uint64_t, std::pair<std::uint64_t, std::string>>;
  // Keyed by the run's start, so a later set of the same field overwrites an earlier one.
  const auto replacementsIn = [&](std::size_t object, const std::vector<std::pair<Field, std::string>>& values) {
    Replacements replacements;
    for (const auto& [field, bytes] : values) {
      const RecordedRun& run = objects[object].runs[static_cast<std::size_t>(field)];
      replacements[run.begin] = {run.end, bytes};
    }
    return replacements;
  };
  std::vector<bool> removed(n, false);
  std::vector<std::vector<std::pair<Field, std::string>>> sets(n);
  // One slot past the last object, so an insertion before index n lands after all the objects.
  std::vector<std::vector<const TestChange*>> insertedBefore(n + 1);
  for (const TestChange& change : changes) {
    if (change.kind == TestChange::Set) sets[change.object].push_back(change.values.at(0));
    if (change.kind == TestChange::Remove) removed[change.object] = true;
    if (change.kind == TestChange::Insert) insertedBefore[change.object].push_back(&change);
  }

  // The spacing before each object; the first's is the blank run before it.
  const auto spacingBefore = [&](std::size_t object) -> std::string {
    if (object > 0) return std::string(document.substr(objects[object - 1].end, objects[object].begin - objects[object - 1].end));
    // For the first object, only the whitespace directly before it counts: from the byte after the
    // last non-space (or the start) up to its begin.
    const std::size_t kept = document.substr(0, objects[0].begin).find_last_not_of(" \t\r\n");
    const std::size_t from = kept == std::string_view::npos ? 0 : kept + 1;
    return std::string(document.substr(from, objects[0].begin - from));
  };

  // The list's objects in their new order, each with the spacing it brings.
  std::vector<std::pair<std::string, std::string>> list;  // (spacing, element)
  for (std::size_t place = 0; place <= n; ++place) {
    for (const TestChange* insertion : insertedBefore[place]) {
      const RecordedObject& like = objects[insertion->like];
      // An inserted copy takes its template's spacing and bytes, with its own values put in.
      list.emplace_back(spacingBefore(insertion->like),
                        spliced(document, like.begin, like.end, replacementsIn(insertion->like, insertion->values)));
    }
    if (place < n && !removed[place]) {
      list.emplace_back(spacingBefore(place),
                        spliced(document, objects[place].begin, objects[place].end, replacementsIn(place, sets[place])));
    }
  }
  std::string out(document.substr(0, objects[0].begin));
  // The prefix already ends with the first object's original spacing, so whichever element comes
  // first drops its own.
  for (std::size_t i = 0; i < list.size(); ++i) out += (i == 0 ? "" : list[i].first) + list[i].second;
  // With every object gone, the text resumes at the list's end, dropping what lay between the last
  // object and it.
  out.append(document.substr(list.empty() ? places->listEnd : objects.back().end));
  return out;
}

}  // namespace objtable::testing
