// objtable: reads the objects of a container file. A container is a 52-byte
// header and a zlib stream holding an XML document; its object list gives
// one object per element, each with six values.
//
//   objtable::Result result = objtable::readFile("harbour.qzf");
//   if (!result) std::cerr << result.message() << '\n';
//   for (const objtable::Object& object : result.table()) std::cout << object.name << '\n';
//
// Every function is safe to call from any number of threads at once on
// different inputs; nothing is shared between calls. Bad input never
// throws: every outcome is a Result.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "objtable/faults.h"
#include "objtable/findings.h"
#include "objtable/version.h"

namespace objtable {

namespace detail {
struct Access;  // the library's own way in; not part of the API
}

// The library's version, "MAJOR.MINOR.PATCH".
const char* version() noexcept;

// The six columns of the table, in the table's order.
enum class Field : std::uint8_t { Type, PosX, PosY, Orientation, Player, Name };
inline constexpr std::size_t FieldCount = 6;
static_assert(static_cast<std::size_t>(Field::Name) + 1 == FieldCount);
// The column's name as the table's header line gives it: "Type", "PosX",
// "PosY", "Orientation", "Player", "Name".
std::string_view columnName(Field field) noexcept;

// One object: its six values exactly as the tool writes them, each the
// document's bytes up to the first NUL, nothing decoded (UTF-8 as the
// document holds it, entity references as written). Views into the Table.
struct Object {
  std::string_view type, posX, posY, orientation, player, name;
  friend bool operator==(const Object&, const Object&) = default;
};

// The objects of one document, in document order. The values live in one
// arena owned by the table; an Object's views stay valid as long as the
// table does (moving the table keeps them valid).
class Table {
 public:
  class const_iterator;
  using value_type = Object;
  using size_type = std::size_t;
  using iterator = const_iterator;

  Table() noexcept;
  Table(Table&&) noexcept;
  Table& operator=(Table&&) noexcept;
  ~Table();

  std::size_t size() const noexcept;
  bool empty() const noexcept { return size() == 0; }
  // Object `index`, which must be below size().
  Object operator[](std::size_t index) const noexcept;
  // The same, throwing std::out_of_range for an index not below size().
  Object at(std::size_t index) const;

  const_iterator begin() const noexcept;
  const_iterator end() const noexcept;

  // A table holding copies of these objects, in order (to rebuild one sent
  // elsewhere). Throws std::length_error for a value over 16383 bytes.
  static Table fromObjects(std::span<const Object> objects);

 private:
  class Storage;
  friend struct detail::Access;
  explicit Table(std::unique_ptr<Storage> storage) noexcept;

  std::unique_ptr<Storage> storage_;
};

class Table::const_iterator {
 public:
  using iterator_concept = std::random_access_iterator_tag;
  using iterator_category = std::input_iterator_tag;  // yields values, not references
  using value_type = Object;
  using difference_type = std::ptrdiff_t;
  using reference = Object;

  const_iterator() noexcept = default;
  const_iterator(const Table* table, std::size_t index) noexcept : table_(table), index_(index) {}
  Object operator*() const noexcept { return (*table_)[index_]; }
  Object operator[](difference_type n) const noexcept { return (*table_)[index_ + static_cast<std::size_t>(n)]; }
  const_iterator& operator++() noexcept { return ++index_, *this; }
  const_iterator operator++(int) noexcept { return {table_, index_++}; }
  const_iterator& operator--() noexcept { return --index_, *this; }
  const_iterator operator--(int) noexcept { return {table_, index_--}; }
  const_iterator& operator+=(difference_type n) noexcept { return index_ += static_cast<std::size_t>(n), *this; }
  const_iterator& operator-=(difference_type n) noexcept { return index_ -= static_cast<std::size_t>(n), *this; }
  friend const_iterator operator+(const_iterator it, difference_type n) noexcept { return it += n; }
  friend const_iterator operator+(difference_type n, const_iterator it) noexcept { return it += n; }
  friend const_iterator operator-(const_iterator it, difference_type n) noexcept { return it -= n; }
  friend difference_type operator-(const const_iterator& a, const const_iterator& b) noexcept {
    return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
  }
  friend bool operator==(const const_iterator& a, const const_iterator& b) noexcept { return a.index_ == b.index_; }
  friend auto operator<=>(const const_iterator& a, const const_iterator& b) noexcept { return a.index_ <=> b.index_; }

 private:
  const Table* table_ = nullptr;
  std::size_t index_ = 0;
};

inline Table::const_iterator Table::begin() const noexcept { return {this, 0}; }
inline Table::const_iterator Table::end() const noexcept { return {this, size()}; }

// How a read ended.
enum class Outcome {
  Table,              // the document was read whole: table() holds every object
  OpenFailed,         // the file could not be opened or read: openError()
  ContainerRejected,  // the header failed a check, the payload did not inflate, or memory ran out: rejection()
  DocumentError,      // the document is malformed: table() holds the objects before the fault
  NotRead,            // a default Result: nothing was read
};
inline constexpr std::size_t OutcomeCount = 5;
static_assert(static_cast<std::size_t>(Outcome::NotRead) + 1 == OutcomeCount);

// Why a container was rejected.
enum class Rejection {
  None,
  HeaderCheckFailed,  // headerCheck() says which
  StreamFailed,       // streamFault() says how
  OutOfMemory,        // std::bad_alloc
  TableTooLarge,      // more objects than one table can index
  InternalFault,      // a fault of the library's own, not of the input
};
inline constexpr std::size_t RejectionCount = 6;
static_assert(static_cast<std::size_t>(Rejection::InternalFault) + 1 == RejectionCount);

class Result {
 public:
  Outcome outcome() const noexcept { return outcome_; }
  bool ok() const noexcept { return outcome_ == Outcome::Table; }
  explicit operator bool() const noexcept { return ok(); }

  // Every object (Outcome::Table), those before the faulty one
  // (Outcome::DocumentError), or none. No object is ever given out from a
  // stream that did not inflate whole and pass its checksum.
  const Table& table() const& noexcept;
  // From a temporary Result, the table itself (by value, so that
  // `for (auto o : readFile(p).table())` keeps it alive for the loop).
  Table table() && noexcept;

  // Each reason is present only for the outcome it explains.
  // Outcome::OpenFailed: the system's error (on Linux a directory opens and
  // then fails to read: EISDIR); no error otherwise.
  std::error_code openError() const noexcept { return openError_; }
  // Outcome::ContainerRejected; Rejection::None otherwise.
  Rejection rejection() const noexcept { return rejection_; }
  // Rejection::HeaderCheckFailed: the first check that failed.
  std::optional<HeaderCheck> headerCheck() const noexcept { return headerCheck_; }
  // Rejection::StreamFailed: how the payload failed.
  std::optional<StreamFault> streamFault() const noexcept { return streamFault_; }
  // Outcome::DocumentError: what was wrong, and the byte offset in the
  // document (the inflated text) where reading stopped.
  std::optional<DocumentFault> documentFault() const noexcept { return documentFault_; }
  std::optional<std::uint64_t> documentOffset() const noexcept { return documentOffset_; }
  // Outcome::DocumentError: the same place as a line (1 + the line feeds
  // before it) and a column (1 + the characters since the last of them, a
  // well-formed UTF-8 sequence one character, each other byte one, a tab
  // one), and the 0-based index of the object being read; no object when
  // the fault comes before the object list.
  std::optional<std::uint64_t> documentLine() const noexcept { return documentLine_; }
  std::optional<std::uint64_t> documentColumn() const noexcept { return documentColumn_; }
  std::optional<std::size_t> documentObject() const noexcept { return documentObject_; }

  // One line saying what happened: "read 4 objects", "could not open file:
  // No such file or directory", "container rejected: header check failed:
  // third block magic", "container rejected: payload did not inflate:
  // checksum failed", "document error at byte 210: an end tag that does not
  // match its element".
  std::string message() const;

 private:
  friend struct detail::Access;

  Outcome outcome_ = Outcome::NotRead;
  // The objects read; for a rejection in the document stage, those before
  // it (kept for the tool, not handed out).
  Table table_;
  std::error_code openError_;
  Rejection rejection_ = Rejection::None;
  std::optional<HeaderCheck> headerCheck_;
  std::optional<StreamFault> streamFault_;
  std::optional<DocumentFault> documentFault_;
  std::optional<std::uint64_t> documentOffset_;
  std::optional<std::uint64_t> documentLine_;
  std::optional<std::uint64_t> documentColumn_;
  std::optional<std::size_t> documentObject_;
};

// Reads the container file at `path`. On Windows the name is opened as
// UTF-16, so any name the system can hold opens.
Result readFile(const std::filesystem::path& path);

// Reads a whole container held in memory (a file fetched from anywhere).
Result readBytes(std::span<const std::byte> container);
Result readBytes(std::string_view container);
// A file name where bytes were meant: use readFile.
Result readBytes(const char*) = delete;

// ---------------------------------------------------------------------------
// The whole document: taken out of a container, put back into one, and the
// one way every file is saved.

// A container's document whole: the inflated bytes, nothing read from them.
class DocumentResult {
 public:
  // Outcome::Table when the payload inflated whole and passed its checksum;
  // otherwise the container's outcome, as a Result gives it.
  Outcome outcome() const noexcept { return status_.outcome(); }
  bool ok() const noexcept { return status_.ok(); }
  explicit operator bool() const noexcept { return ok(); }

  // Exactly the inflated bytes (empty unless ok()), valid as long as this
  // result, moved or not.
  std::string_view document() const noexcept { return {text_.get(), size_}; }

  // The reasons, as Result has them.
  std::error_code openError() const noexcept { return status_.openError(); }
  Rejection rejection() const noexcept { return status_.rejection(); }
  std::optional<HeaderCheck> headerCheck() const noexcept { return status_.headerCheck(); }
  std::optional<StreamFault> streamFault() const noexcept { return status_.streamFault(); }
  // "read a document of 1234 bytes", or the failure as Result::message()
  // gives it.
  std::string message() const;

 private:
  friend struct detail::Access;
  Result status_;
  std::unique_ptr<char[]> text_;  // not a std::string: a view of it must survive a move
  std::size_t size_ = 0;
};

// The document of the container file at `path`, or of a container in memory.
DocumentResult readDocumentFile(const std::filesystem::path& path);
DocumentResult readDocumentBytes(std::span<const std::byte> container);
// Reads a document already taken out of its container (DocumentResult's
// document()), as readBytes reads the container's.
Result readDocument(std::string_view document);

// How packDocument ended.
enum class PackOutcome {
  Packed,            // bytes() holds the container
  TooLarge,          // a document of 4 GiB or more: the header's sizes are 32-bit
  BadLevel,          // a compression level outside 0-9
  BadTemplate,       // options.like does not start with a container header that passes its checks
  DocumentRejected,  // the reader would fail on the document: error()
  OutOfMemory,
};

struct PackOptions {
  int level = 6;  // zlib's deflate level, 0 (stored) to 9
  // A template container's bytes, of which only the header is used: its
  // uninterpreted fields and the section length's excess over the
  // compressed size + 12 are kept. Without one every uninterpreted field
  // is zero and the section length exactly the compressed size + 12.
  std::optional<std::span<const std::byte>> like;
  // Refuses a document the reader would fail on; off, any bytes are packed.
  bool checkDocument = true;
};

class PackResult {
 public:
  PackOutcome outcome() const noexcept { return outcome_; }
  bool ok() const noexcept { return outcome_ == PackOutcome::Packed; }
  explicit operator bool() const noexcept { return ok(); }
  // The new container: the 52-byte header, then the document deflated as
  // one zlib stream, nothing after it. Empty unless ok(); valid as long as
  // this result.
  std::span<const std::byte> bytes() const noexcept { return {bytes_.get(), size_}; }
  // PackOutcome::DocumentRejected: the reader's fault, with its line,
  // column and object.
  const std::optional<Finding>& error() const noexcept { return error_; }
  // "packed 1234 bytes into 321", or what was refused.
  std::string message() const;

 private:
  friend struct detail::Access;
  PackOutcome outcome_ = PackOutcome::Packed;
  std::unique_ptr<std::byte[]> bytes_;
  std::size_t size_ = 0;
  std::uint64_t documentSize_ = 0;
  int level_ = 0;
  std::optional<HeaderCheck> templateCheck_;
  std::optional<Finding> error_;
};

// Packs a document into a new container.
PackResult packDocument(std::string_view document, PackOptions options = {});

// Saves `bytes` as the file `target`: written whole to a new file in the
// target's folder, flushed to the disk, then moved over the target in one
// step, so that a failure or a kill at any moment leaves the target as it
// was or complete, never partial. An existing target's permission bits are
// kept, a new one gets 0666 less the umask; a read-only target is replaced
// when its folder is writable (on Windows the move fails and the target
// stays). The target may be the file the bytes were read from. Returns the
// system's error, the target as it was and no temporary file left behind.
std::error_code replaceFile(const std::filesystem::path& target, std::span<const std::byte> bytes);

// What changed between two tables (comparison.cpp).
//
// Rows are paired in two passes. First the longest common subsequence of
// whole rows is kept; where several are longest, the one whose list of
// `before` indices is smallest in lexicographic order, then the one whose
// list of `after` indices is, so the result is fully determined ([A, B, C]
// against [C, A, B] keeps A and B, removes C at 2 and adds C at 0). Then,
// within each gap between kept rows, the rows of the same `Type` are paired
// in order: a renamed or moved object is one change.
enum class DifferenceKind : std::uint8_t { Added, Removed, Changed };

// One value that differs between the two rows of a change, copied out of
// the tables (a Difference outlives them).
struct FieldChange {
  Field field;
  std::string oldValue, newValue;
  friend bool operator==(const FieldChange&, const FieldChange&) = default;
};

struct Difference {
  DifferenceKind kind;
  // 0-based indices: an added object has no `before`, a removed one no `after`.
  std::optional<std::size_t> before, after;
  // For a change, each field that differs, in column order; empty otherwise.
  std::vector<FieldChange> fields;
  friend bool operator==(const Difference&, const Difference&) = default;
};

// The objects not kept unchanged, gap by gap in table order; within a gap
// the removed and changed objects in `before` order, then the added ones
// in `after` order. Equal tables give none. Time is linear in the rows plus
// the square of the number of rows removed and added (100 changes among a
// million rows take about 50 ms), and so is memory in the latter; throws
// std::bad_alloc when memory runs out, or when more than about 23,000 rows
// that both tables hold would have to be removed and added (maps reordered
// throughout).
std::vector<Difference> compare(const Table& before, const Table& after);

}  // namespace objtable

// Changing objects and writing the container back.
#include "objtable/edit.h"  // IWYU pragma: export
#include "objtable/check.h"
