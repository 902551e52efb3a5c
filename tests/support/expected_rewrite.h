// Test support: the document a rewrite should give, spliced from the
// source's bytes at the places the reference reader records, by the
// writing rules as they are stated: a set value takes its run's place, a
// removed object goes with the spacing before it (none before the list's
// first: the spacing after it), an inserted copy comes with its template's
// spacing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "objtable/objtable.h"

namespace objtable::testing {

struct TestChange {
  enum Kind { Set, Remove, Insert } kind;
  std::size_t object;  // Insert: before
  std::size_t like = 0;
  std::vector<std::pair<Field, std::string>> values;  // Set: one
};

// The changes as an Edit.
Edit editOf(const std::vector<TestChange>& changes);

// The rewritten document for changes that are all accepted, or nothing when
// the reference reader does not read `document` whole.
std::optional<std::string> expectedDocument(std::string_view document, const std::vector<TestChange>& changes);

// The number of objects the reference reader reads from `document`, or
// nothing when it does not read it whole.
std::optional<std::size_t> referenceObjectCount(std::string_view document);

}  // namespace objtable::testing
