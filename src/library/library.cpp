// The public API: the reads at the default window, the version, and what a
// Result says.
#include <iterator>
#include <string>

#include "library/column_names.h"
#include "library/reading.h"
#include "objtable/objtable.h"

namespace objtable {
namespace {

// Two levels so that the argument is macro-expanded before # applies: with OBJTABLE_VERSION_MAJOR
// defined as 1, OBJTABLE_STRINGIFY(OBJTABLE_VERSION_MAJOR) gives "1", while the inner macro alone
// would give the macro's own name.
#define OBJTABLE_STRINGIFY2(x) #x
#define OBJTABLE_STRINGIFY(x) OBJTABLE_STRINGIFY2(x)
// Adjacent literals join at compile time into one major.minor.patch literal, so version() returns
// a pointer to static storage.
constexpr const char* VersionText = OBJTABLE_STRINGIFY(OBJTABLE_VERSION_MAJOR) "." OBJTABLE_STRINGIFY(
    OBJTABLE_VERSION_MINOR) "." OBJTABLE_STRINGIFY(OBJTABLE_VERSION_PATCH);

// What table() gives where no object may be handed out.
const Table NoObjects;

}  // namespace

const char* version() noexcept { return VersionText; }

std::string_view columnName(Field field) noexcept {
  const auto index = static_cast<std::size_t>(field);
  // A Field cast from an out-of-range integer gets an empty view instead of a read past the array.
  return index < FieldCount ? detail::ColumnNames[index] : std::string_view();
}

std::string_view findingKindName(FindingKind kind) noexcept {
  // Indexed by FindingKind's value, so the order must follow the enumerators; the static_assert
  // below checks only the count.
  static constexpr std::string_view Names[] = {
      "document-error",        "self-closing-tag",  "comment",         "cdata",
      "processing-instruction", "single-quoted-attribute", "declaration", "lt-in-attribute",
      "text-in-object",        "element-in-value",  "doctype",         "unknown-entity",
      "list-position",         "shifted-children"};
  static_assert(std::size(Names) == FindingKindCount);
  const auto index = static_cast<std::size_t>(kind);
  return index < FindingKindCount ? Names[index] : std::string_view();
}

namespace detail {

std::string readMessage(std::size_t objects) {
  // One object reads "read 1 object"; zero and every other count take the plural.
  return "read " + std::to_string(objects) + (objects == 1 ? " object" : " objects");
}

}  // namespace detail

Result readFile(const std::filesystem::path& path) { return detail::readFile(path, DocumentText::DefaultWindowSize); }

Result readBytes(std::span<const std::byte> container) {
  return detail::readBytes(
      std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(container.data()), container.size()),
      DocumentText::DefaultWindowSize);
}

// The same bytes reinterpreted, not copied, then read as a container.
Result readBytes(std::string_view container) {
  return readBytes(std::span<const std::byte>(reinterpret_cast<const std::byte*>(container.data()), container.size()));
}

Result readDocument(std::string_view document) { return detail::readDocumentText(document); }

const Table& Result::table() const& noexcept {
  // A document error still hands out table_; every other outcome gets the empty static NoObjects,
  // so the returned reference refers to a live table.
  return outcome_ == Outcome::Table || outcome_ == Outcome::DocumentError ? table_ : NoObjects;
}

// On an rvalue the table is moved out rather than copied; outcomes without a table give a fresh
// empty one.
Table Result::table() && noexcept {
  return outcome_ == Outcome::Table || outcome_ == Outcome::DocumentError ? std::move(table_) : Table();
}

std::string Result::message() const {
  switch (outcome_) {
    case Outcome::Table:
      return detail::readMessage(table_.size());
    case Outcome::OpenFailed:
      return "could not open file: " + openError_.message();
    case Outcome::ContainerRejected:
      switch (rejection_) {
        case Rejection::HeaderCheckFailed:
          // Relies on headerCheck_ being set whenever rejection_ is HeaderCheckFailed, as
          // streamFault_ must be for StreamFailed.
          return "container rejected: header check failed: " + std::string(describe(*headerCheck_));
        case Rejection::StreamFailed:
          return "container rejected: payload did not inflate: " + std::string(describe(*streamFault_));
        case Rejection::OutOfMemory:
          return "container rejected: out of memory";
        case Rejection::TableTooLarge:
          return "container rejected: more objects than one table can hold";
        case Rejection::InternalFault:
        case Rejection::None:
          break;
      }
      // InternalFault, None and values outside the enum share this text.
      return "container rejected: a fault in the library";
    case Outcome::DocumentError:
      return "document error at byte " + std::to_string(*documentOffset_) + ": " +
             std::string(describe(*documentFault_));
    case Outcome::NotRead:
      break;
  }
  // NotRead and any value outside Outcome end here.
  return "nothing read";
}

}  // namespace objtable
