// objtable: changes to a container's objects, written back with every byte
// that was not changed kept. Included by objtable.h.
//
//   objtable::Edit edit;
//   edit.set(2, objtable::Field::Name, "Harbour Gate").remove(5).insert(0, 1, {{objtable::Field::PosX, "12"}});
//   objtable::WriteResult written = objtable::rewriteFile("harbour.qzf", "harbour.qzf", edit);
//   if (!written) std::cerr << written.message() << '\n';
//
// Object indexes are the source's, 0-based, whatever else the edit holds.
#pragma once

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "objtable/objtable.h"

namespace objtable {

namespace detail {
struct WriterAccess;  // the writer's own way in; not part of the API
}

// The longest value that reads back as itself.
inline constexpr std::size_t LongestValue = 4096;

// A list of changes against one container's objects, applied in the order
// made. Nothing is checked here: rewriteBytes refuses what would not read
// back (CheckedEdit says it at the change).
class Edit {
 public:
  using Values = std::span<const std::pair<Field, std::string_view>>;

  // Object `object`'s `field` becomes `bytes`, written as they stand
  // (document text: escapeText turns plain text into it).
  Edit& set(std::size_t object, Field field, std::string_view bytes);
  Edit& remove(std::size_t object);
  // A new object before source object `before` (the number of objects
  // appends): a copy of source object `like` with `values` replaced.
  Edit& insert(std::size_t before, std::size_t like, Values values = {});
  Edit& insert(std::size_t before, std::size_t like, std::initializer_list<std::pair<Field, std::string_view>> values);

  bool empty() const noexcept { return changes_.empty(); }
  std::size_t size() const noexcept { return changes_.size(); }

 private:
  friend struct detail::WriterAccess;
  enum class Kind : std::uint8_t { Set, Remove, Insert };
  struct Change {
    Kind kind;
    std::size_t object;  // Set, Remove: the object; Insert: before
    std::size_t like = 0;
    std::vector<std::pair<Field, std::string>> values;  // Set: one
  };
  std::vector<Change> changes_;
};

// Why a change was refused.
enum class RefusalReason {
  IndexOutOfRange,    // no such source object
  PlaceOutOfRange,    // an insertion goes before 0 to the number of objects
  ObjectRemoved,      // a change to an object the edit removes
  RemovedTwice,       // the object is already removed
  NothingToCopy,      // an insertion into a map with no objects
  HoldsLessThan,      // the value holds '<', which would end it
  HoldsNul,           // the value holds a NUL byte, which would cut it
  LeadingWhitespace,  // the value begins with whitespace, which the reader drops
  TooLong,            // the value is over LongestValue bytes
  Empty,              // an empty Type, PosX, PosY, Orientation or Player: the reader needs their text
  NameWouldShift,     // an empty Name would make a later text of the element the name
  BadLevel,           // a compression level outside 0-9
};

// "the value holds '<'", ...
std::string_view describe(RefusalReason reason) noexcept;

struct Refusal {
  std::size_t change = 0;             // the change's place in the edit, from 0
  std::optional<std::size_t> object;  // the object set or removed; for an insertion, the one copied
  std::optional<std::size_t> before;  // an insertion's place
  std::optional<Field> field;         // where a value is concerned
  RefusalReason reason = RefusalReason::IndexOutOfRange;
  // "object 3, Name: the value holds '<'", "insertion before object 2 (a
  // copy of object 0), PosX: the value is empty"
  std::string message() const;
};

// Why a value would not read back as itself, or nothing when it would.
std::optional<RefusalReason> valueRefusal(Field field, std::string_view bytes) noexcept;

class EditSource;

// An Edit checked change by change against a source of `objects` objects:
// each change that rewriteBytes would refuse for its index or its value is
// refused here, when it is made, and left out of edit(). Against an
// EditSource, which knows its document, an empty Name that would make a
// later text the name (NameWouldShift) is refused here too; against a count
// only rewriteBytes can tell it.
class CheckedEdit {
 public:
  explicit CheckedEdit(std::size_t objects);
  // `source` must read whole (EditSource::ok()) and outlive this edit,
  // which asks it about an object's Name when an empty one is set.
  explicit CheckedEdit(const EditSource& source);
  std::optional<Refusal> set(std::size_t object, Field field, std::string_view bytes);
  std::optional<Refusal> remove(std::size_t object);
  std::optional<Refusal> insert(std::size_t before, std::size_t like, Edit::Values values = {});
  // Why `bytes` would be refused as source object `object`'s `field` (the
  // value rules, and NameWouldShift where the source is known), or nothing.
  std::optional<RefusalReason> valueRefusalAt(std::size_t object, Field field, std::string_view bytes) const noexcept;
  const Edit& edit() const noexcept { return edit_; }
  std::size_t objects() const noexcept { return removed_.size(); }

 private:
  Edit edit_;
  std::vector<bool> removed_;             // one per source object
  const EditSource* source_ = nullptr;    // none when only the count is known
};

struct WriteOptions {
  int level = 6;  // zlib's deflate level, 0 (stored) to 9
};

enum class WriteOutcome {
  Written,       // bytes() holds the new container (rewriteBytes), or the target was saved
  SourceFailed,  // the source does not read whole: source()
  Refused,       // a change would not read back, or does not apply: refusal()
  WriteFailed,   // the system's error: error()
};

class WriteResult {
 public:
  WriteOutcome outcome() const noexcept { return outcome_; }
  bool ok() const noexcept { return outcome_ == WriteOutcome::Written; }
  explicit operator bool() const noexcept { return ok(); }

  // rewriteBytes: the new container, valid as long as this result.
  std::span<const std::byte> bytes() const noexcept { return {bytes_.get(), size_}; }
  // WriteOutcome::SourceFailed: the source's read.
  const Result& source() const noexcept { return source_; }
  const std::optional<Refusal>& refusal() const noexcept { return refusal_; }
  std::error_code error() const noexcept { return error_; }
  // "wrote 1234 bytes", "source not read: ...", "refused: ...", "not
  // written: ...".
  std::string message() const;

 private:
  friend struct detail::WriterAccess;
  WriteOutcome outcome_ = WriteOutcome::Written;
  Result source_;
  std::optional<Refusal> refusal_;
  std::error_code error_;
  std::unique_ptr<std::byte[]> bytes_;
  std::size_t size_ = 0;
};

// The source container with `edit` applied: its header (the uninterpreted
// fields kept, the sizes set), the new document deflated, and whatever the
// source held after its payload. With no change the document is the
// source's byte for byte.
WriteResult rewriteBytes(std::span<const std::byte> source, const Edit& edit, WriteOptions options = {});
// The same from the file `source`, saved as `target` (which may be the
// source) through replaceFile: the target is as it was or complete.
WriteResult rewriteFile(const std::filesystem::path& source, const std::filesystem::path& target, const Edit& edit,
                        WriteOptions options = {});

// A source container inflated once and held for rewriting: its document,
// the reader's read of it, and where each object's runs lie. Each rewrite
// splices that document; nothing is inflated or scanned again. It keeps
// only the source's header and the bytes after its payload, not the rest
// of the container.
class EditSource {
 public:
  // Throws std::bad_alloc when memory runs out.
  explicit EditSource(std::span<const std::byte> container);
  EditSource(EditSource&&) noexcept;
  EditSource& operator=(EditSource&&) noexcept;
  ~EditSource();

  // Whether the source reads whole; only then does rewrite() write.
  bool ok() const noexcept;
  // The source's read: its table, or why it does not read.
  const Result& read() const noexcept { return read_; }
  // The read moved out, to keep its table (read() is then a default Result).
  Result takeRead() noexcept { return std::move(read_); }
  std::size_t objects() const noexcept;

  // As rewriteBytes(container, edit, options).
  WriteResult rewrite(const Edit& edit, WriteOptions options = {}) const;

 private:
  friend struct detail::WriterAccess;
  struct State;
  struct WithoutTable {};
  EditSource(std::span<const std::byte> container, WithoutTable);
  static std::unique_ptr<State> stateOf(std::span<const std::byte> container, DocumentResult document);
  Result read_;
  std::unique_ptr<State> state_;  // null when the source does not read whole
};

// Plain text as document text: '&', '<' and '>' as "&amp;", "&lt;", "&gt;".
std::string escapeText(std::string_view text);

}  // namespace objtable
