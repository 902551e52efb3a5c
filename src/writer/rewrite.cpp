// Rewriting a container: the source read whole, the changes checked, the
// new document spliced from the source's bytes at the places of the runs
// and deflated piece by piece as it is spliced, behind the source's header,
// and whatever followed the source's payload put back after the new one.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/uninitialised_buffer.h"
#include "container/header.h"
#include "document/document_text.h"
#include "objtable/objtable.h"
#include "stage/document_stage.h"
#include "structural/object_scan.h"
#include "writer/run_places.h"
#include "writer/writer_access.h"

namespace objtable {
namespace {

using detail::WriterAccess;
using writer::ObjectPlace;
using writer::ObjectSpan;
using writer::Offset;
using writer::SourceObjects;
using writer::SpanSink;
namespace H = ContainerHeader;

constexpr int HighestLevel = 9;

// Where the objects of `document` lie, when the reader reads it whole.
std::optional<std::vector<ObjectSpan>> objectsReadWhole(std::string_view document) {
  DocumentText text(document);
  SpanSink sink;
  const StageEnd end = runWholeDocument(scanObjectTable, text, sink);
  if (end.failure == StageFailure::OutOfMemory) throw std::bad_alloc();
  if (!end.ok()) return std::nullopt;
  return std::move(sink.spans);
}

// One value to write, or none to keep the source's.
using Values = std::array<std::optional<std::string_view>, FieldCount>;

struct Insertion {
  std::size_t like;
  Values values;
  std::size_t change;  // its place in the edit
};

// The values set in one source object, and the change that last set each.
struct ObjectSets {
  Values values;
  std::array<std::size_t, FieldCount> setAt{};
};

// What the checked changes come to, object by object. Changes are few
// against a large map: only the objects changed are held, by index.
struct Plan {
  std::set<std::size_t> removed;
  std::map<std::size_t, ObjectSets> sets;
  std::map<std::size_t, std::vector<Insertion>> inserted;  // before a source object, or after the last
};

// Replays the edit through the checks, then records it; a refusal is the
// first change the checks refuse.
std::variant<Plan, Refusal> planOf(const Edit& edit, std::size_t objects) {
  CheckedEdit checked(objects);
  Plan plan;
  std::vector<std::pair<Field, std::string_view>> values;
  std::size_t index = 0;
  for (const WriterAccess::Change& change : WriterAccess::changesOf(edit)) {
    values.clear();
    for (const auto& [field, bytes] : change.values) values.emplace_back(field, bytes);
    std::optional<Refusal> refusal;
    switch (change.kind) {
      case WriterAccess::Kind::Set:
        refusal = checked.set(change.object, values.front().first, values.front().second);
        if (!refusal) {
          ObjectSets& sets = plan.sets[change.object];
          sets.values[static_cast<int>(values.front().first)] = values.front().second;
          sets.setAt[static_cast<int>(values.front().first)] = index;
        }
        break;
      case WriterAccess::Kind::Remove:
        refusal = checked.remove(change.object);
        if (!refusal) plan.removed.insert(change.object);
        break;
      case WriterAccess::Kind::Insert:
        refusal = checked.insert(change.object, change.like, values);
        if (!refusal) {
          Insertion insertion{change.like, {}, index};
          for (const auto& [field, bytes] : values) insertion.values[static_cast<int>(field)] = bytes;
          plan.inserted[change.object].push_back(insertion);
        }
        break;
    }
    if (refusal) {
      refusal->change = index;
      return *refusal;
    }
    ++index;
  }
  return plan;
}

// An empty Name where the element holds a later run would read that run.
std::optional<Refusal> nameShiftIn(const Plan& plan, const SourceObjects& objects) {
  const auto shifts = [&](std::size_t object, const Values& values) {
    const auto& name = values[static_cast<int>(Field::Name)];
    return name && name->empty() && objects.place(object).laterName;
  };
  std::optional<Refusal> first;
  const auto note = [&first](Refusal refusal) {
    if (!first || refusal.change < first->change) first = refusal;
  };
  for (const auto& [object, sets] : plan.sets) {
    if (!plan.removed.contains(object) && shifts(object, sets.values)) {
      note({sets.setAt[static_cast<int>(Field::Name)], object, std::nullopt, Field::Name,
            RefusalReason::NameWouldShift});
    }
  }
  for (const auto& [before, insertions] : plan.inserted) {
    for (const Insertion& insertion : insertions) {
      if (shifts(insertion.like, insertion.values)) {
        note({insertion.change, insertion.like, before, Field::Name, RefusalReason::NameWouldShift});
      }
    }
  }
  return first;
}

bool hasValues(const Values& values) noexcept {
  return std::any_of(values.begin(), values.end(), [](const auto& value) { return value.has_value(); });
}

// Writes the new document as source ranges and values, in order, to `Out`
// (its put() takes each piece). Ranges that follow each other in the source
// (every unchanged object after the one before it) go as one: the pieces
// are as few as the changes. The runs' places are looked for only in the
// objects written into.
template <typename Out>
class Composer {
 public:
  Composer(const SourceObjects& objects, Out& out) : objects_(objects), document_(objects.document()), out_(out) {}

  void compose(const Plan& plan) {
    if (objects_.size() == 0) return out_.put(document_);
    static const Values Kept{};
    const std::size_t count = objects_.size();
    copy(0, objects_.span(0).begin);
    auto sets = plan.sets.begin();
    auto inserted = plan.inserted.begin();
    auto removed = plan.removed.begin();
    for (std::size_t object = 0; object <= count;) {
      std::size_t next = count;  // the next object a change concerns
      if (sets != plan.sets.end()) next = std::min(next, sets->first);
      if (inserted != plan.inserted.end()) next = std::min(next, inserted->first);
      if (removed != plan.removed.end()) next = std::min(next, *removed);
      if (next > object) {
        // The objects before it are kept as they are: with the spacing
        // between them, one range of the source.
        item(object, Kept);
        if (next - 1 > object) copy(objects_.span(object).end, objects_.span(next - 1).end);
        object = next;
        continue;
      }
      if (inserted != plan.inserted.end() && inserted->first == object) {
        for (const Insertion& insertion : (inserted++)->second) item(insertion.like, insertion.values);
      }
      const Values* values = &Kept;
      if (sets != plan.sets.end() && sets->first == object) values = &(sets++)->second.values;
      const bool gone = removed != plan.removed.end() && *removed == object;
      if (gone) ++removed;
      if (object < count && !gone) item(object, *values);
      ++object;
    }
    copy(items_ == 0 ? objects_.listEnd() : objects_.span(objects_.size() - 1).end, document_.size());
    flush();
  }

 private:
  // The source's [begin, end) next.
  void copy(std::uint64_t begin, std::uint64_t end) {
    if (begin != pendingEnd_) {
      flush();
      pendingBegin_ = begin;
    }
    pendingEnd_ = end;
  }
  void write(std::string_view bytes) {
    flush();
    if (!bytes.empty()) out_.put(bytes);
  }
  void flush() {
    if (pendingEnd_ > pendingBegin_) out_.put(document_.substr(pendingBegin_, pendingEnd_ - pendingBegin_));
    pendingBegin_ = pendingEnd_;
  }

  // The spacing an object brings with it: what lies between it and the
  // object before; for the first, the whitespace before it.
  void copySpacingOf(std::size_t object) {
    if (object > 0) return copy(objects_.span(object - 1).end, objects_.span(object).begin);
    std::uint64_t begin = objects_.span(0).begin;
    while (begin > 0 && isSpace(document_[begin - 1])) --begin;
    copy(begin, objects_.span(0).begin);
  }
  static bool isSpace(char c) noexcept { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

  // Source object `object`'s element with `values` written into its runs,
  // after its spacing unless it is the list's first.
  void item(std::size_t object, const Values& values) {
    if (items_++ > 0) copySpacingOf(object);
    const ObjectSpan& span = objects_.span(object);
    if (!hasValues(values)) return copy(span.begin, span.end);
    const ObjectPlace place = objects_.place(object);
    std::uint64_t at = span.begin;
    for (int field = 0; field < static_cast<int>(FieldCount); ++field) {
      if (!values[field]) continue;
      copy(at, place.runs[field].begin);
      write(*values[field]);
      at = place.runs[field].end;
    }
    copy(at, span.end);
  }

  const SourceObjects& objects_;
  std::string_view document_;
  Out& out_;
  std::size_t items_ = 0;
  std::uint64_t pendingBegin_ = 0;  // the source's bytes still to copy
  std::uint64_t pendingEnd_ = 0;
};

// The new document's size, from the pieces alone.
struct SizeOut {
  void put(std::string_view bytes) noexcept { size += bytes.size(); }
  std::uint64_t size = 0;
};

// The new document whole, for a stored stream (level 0).
struct TextOut {
  void put(std::string_view bytes) { text.append(bytes); }
  std::string text;
};

// The new payload deflated as its pieces come, into one buffer with room
// for the header before it and `trailing` bytes after it. Fed the same bytes
// with the same parameters, zlib's stream is the same whichever way the
// input is cut (above level 0): the pieces give what one call over the
// whole document gives.
class DeflateOut {
 public:
  DeflateOut(int level, std::uint64_t documentSize, std::size_t trailing) {
    if (deflateInit(&stream_, level) != Z_OK) throw std::bad_alloc();  // the level is known good: only memory fails
    room_ = deflateBound(&stream_, static_cast<uLong>(documentSize));
    bytes_ = makeUninitialisedBuffer<std::byte>(static_cast<std::size_t>(H::Size + room_ + trailing));
    stream_.next_out = reinterpret_cast<Bytef*>(bytes_.get() + H::Size);
  }
  DeflateOut(const DeflateOut&) = delete;
  DeflateOut& operator=(const DeflateOut&) = delete;
  ~DeflateOut() { deflateEnd(&stream_); }

  void put(std::string_view bytes) { run(bytes, Z_NO_FLUSH); }
  // Ends the stream, with `last` its last bytes.
  void finish(std::string_view last = {}) { run(last, Z_FINISH); }
  std::uint64_t compressed() const noexcept { return stream_.total_out; }
  std::unique_ptr<std::byte[]> take() noexcept { return std::move(bytes_); }

 private:
  void run(std::string_view bytes, int flush) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));  // zlib's interface; never written
    stream_.avail_in = static_cast<uInt>(bytes.size());  // a piece of a document under 4 GiB
    for (;;) {
      // zlib counts its output in 32 bits: the room a piece at a time.
      const uInt piece = static_cast<uInt>(std::min<std::uint64_t>(room_, std::numeric_limits<uInt>::max()));
      stream_.avail_out = piece;
      const int rc = deflate(&stream_, flush);
      room_ -= piece - stream_.avail_out;
      if (flush == Z_FINISH ? rc == Z_STREAM_END : stream_.avail_in == 0) return;
      if (rc != Z_OK && rc != Z_BUF_ERROR) throw std::bad_alloc();  // not with the bound's room: treat as memory
      if (rc == Z_BUF_ERROR && room_ == 0) throw std::bad_alloc();
    }
  }

  z_stream stream_{};
  std::uint64_t room_ = 0;
  std::unique_ptr<std::byte[]> bytes_;
};

void storeLittleEndian32(std::byte* at, std::uint32_t value) noexcept {
  const std::array<char, 4> bytes = littleEndian32(value);
  std::memcpy(at, bytes.data(), bytes.size());
}

std::span<const unsigned char> asUnsigned(std::span<const std::byte> bytes) noexcept {
  return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

// What the source holds after its header and compressed payload.
std::span<const std::byte> trailingBytes(std::span<const std::byte> source) noexcept {
  const std::uint64_t compressed = loadLittleEndian32(asUnsigned(source).subspan(H::CompressedSizeAt).first<4>());
  const std::uint64_t payloadEnd = H::Size + compressed;
  return payloadEnd < source.size() ? source.subspan(static_cast<std::size_t>(payloadEnd)) : std::span<const std::byte>();
}

std::optional<Refusal> levelRefusal(const WriteOptions& options) {
  if (options.level >= 0 && options.level <= HighestLevel) return std::nullopt;
  return Refusal{0, std::nullopt, std::nullopt, std::nullopt, RefusalReason::BadLevel};
}

WriteResult rewrite(std::span<const std::byte> source, const Edit& edit, const WriteOptions& options) {
  if (auto refusal = levelRefusal(options)) return WriterAccess::ofRefusal(*refusal);
  EditSource held = WriterAccess::sourceWithoutTable(source);
  if (!held.ok()) return WriterAccess::ofSourceFailure(held.takeRead());
  return held.rewrite(edit, options);
}

// The whole file, or nothing when it does not read.
std::optional<std::vector<std::byte>> fileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<std::byte> bytes;
  char chunk[64 * 1024];
  while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
    const auto* begin = reinterpret_cast<const std::byte*>(chunk);
    bytes.insert(bytes.end(), begin, begin + file.gcount());
    if (!file) break;
  }
  if (file.bad()) return std::nullopt;
  return bytes;
}

WriteResult failureOf(const std::exception& fault) {
  if (dynamic_cast<const std::bad_alloc*>(&fault)) {
    return WriterAccess::ofWriteFailure(std::make_error_code(std::errc::not_enough_memory));
  }
  return WriterAccess::ofWriteFailure(std::make_error_code(std::errc::state_not_recoverable));
}

}  // namespace

// The reader's verdict on the document first: the places are found by
// its rules only in a document it reads whole.
EditSource::EditSource(std::span<const std::byte> container, WithoutTable) {
  DocumentResult document = readDocumentBytes(container);
  if (document) state_ = stateOf(container, std::move(document));
  if (!state_) read_ = readBytes(container);
}

// Null when the reader does not read the document whole.
std::unique_ptr<EditSource::State> EditSource::stateOf(std::span<const std::byte> container, DocumentResult document) {
  std::optional<std::vector<ObjectSpan>> spans = objectsReadWhole(document.document());
  if (!spans) return nullptr;
  return WriterAccess::stateOf(container, std::move(document), std::move(*spans));
}

EditSource::EditSource(EditSource&&) noexcept = default;
EditSource& EditSource::operator=(EditSource&&) noexcept = default;
EditSource::~EditSource() = default;

bool EditSource::ok() const noexcept { return state_ != nullptr; }

std::size_t EditSource::objects() const noexcept { return state_ ? state_->objects.size() : 0; }

namespace {

// The new document deflated behind the source's header (the sizes set for
// it), then the source's trailing bytes; file_too_large when a size does
// not fit the header's 32 bits.
WriteResult written(const SourceObjects& objects, const Plan& plan, std::span<const std::byte> header,
                    std::span<const std::byte> trailing, int level) {
  SizeOut counted;
  Composer<SizeOut>(objects, counted).compose(plan);
  if (counted.size > std::numeric_limits<std::uint32_t>::max()) {
    return WriterAccess::ofWriteFailure(std::make_error_code(std::errc::file_too_large));
  }
  DeflateOut deflated(level, counted.size, trailing.size());
  if (level == 0) {
    // Stored blocks follow the pieces deflate is handed: the whole goes in
    // one call, as one whole document always has.
    TextOut whole;
    whole.text.reserve(static_cast<std::size_t>(counted.size));
    Composer<TextOut>(objects, whole).compose(plan);
    deflated.finish(std::exchange(whole.text, {}));
  } else {
    Composer<DeflateOut>(objects, deflated).compose(plan);
    deflated.finish();
  }
  const std::uint64_t compressed = deflated.compressed();
  const auto sectionLength = std::uint64_t{loadLittleEndian32(asUnsigned(header).subspan(H::SectionLengthAt).first<4>())};
  const auto sourceCompressed = std::uint64_t{loadLittleEndian32(asUnsigned(header).subspan(H::CompressedSizeAt).first<4>())};
  const std::uint64_t newSection = compressed + (sectionLength - sourceCompressed);  // the excess and the 12 kept
  if (newSection > std::numeric_limits<std::uint32_t>::max()) {
    return WriterAccess::ofWriteFailure(std::make_error_code(std::errc::file_too_large));
  }
  std::unique_ptr<std::byte[]> bytes = deflated.take();
  std::memcpy(bytes.get(), header.data(), H::Size);
  storeLittleEndian32(bytes.get() + H::SectionLengthAt, static_cast<std::uint32_t>(newSection));
  storeLittleEndian32(bytes.get() + H::CompressedSizeAt, static_cast<std::uint32_t>(compressed));
  storeLittleEndian32(bytes.get() + H::InflatedSizeAt, static_cast<std::uint32_t>(counted.size));
  const std::size_t payloadEnd = static_cast<std::size_t>(H::Size + compressed);
  if (!trailing.empty()) std::memcpy(bytes.get() + payloadEnd, trailing.data(), trailing.size());
  return WriterAccess::ofBytes(std::move(bytes), payloadEnd + trailing.size());
}

}  // namespace

WriteResult EditSource::rewrite(const Edit& edit, WriteOptions options) const {
  try {
    if (auto refusal = levelRefusal(options)) return WriterAccess::ofRefusal(*refusal);
    if (!state_) return WriterAccess::ofSourceFailure(Result());
    const SourceObjects& objects = state_->objects;
    auto planned = planOf(edit, objects.size());
    if (auto* refusal = std::get_if<Refusal>(&planned)) return WriterAccess::ofRefusal(*refusal);
    const Plan& plan = std::get<Plan>(planned);
    if (auto refusal = nameShiftIn(plan, objects)) return WriterAccess::ofRefusal(*refusal);
    return written(objects, plan, state_->header, state_->trailing, options.level);
  } catch (const std::exception& fault) {
    return failureOf(fault);
  }
}

namespace detail {

std::unique_ptr<EditSource::State> WriterAccess::stateOf(std::span<const std::byte> container, DocumentResult document,
                                                         std::vector<writer::ObjectSpan> spans) {
  auto state = std::make_unique<EditSource::State>(std::move(document), std::move(spans));
  state->header.assign(container.begin(), container.begin() + H::Size);
  const std::span<const std::byte> trailing = trailingBytes(container);
  state->trailing.assign(trailing.begin(), trailing.end());
  return state;
}

bool WriterAccess::laterNameAt(const EditSource& source, std::size_t object) noexcept {
  if (!source.state_ || object >= source.state_->objects.size()) return false;
  try {
    return source.state_->objects.place(object).laterName;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace detail

WriteResult rewriteBytes(std::span<const std::byte> source, const Edit& edit, WriteOptions options) {
  try {
    return rewrite(source, edit, options);
  } catch (const std::exception& fault) {
    return failureOf(fault);
  }
}

WriteResult rewriteFile(const std::filesystem::path& source, const std::filesystem::path& target, const Edit& edit,
                        WriteOptions options) {
  try {
    const std::optional<std::vector<std::byte>> bytes = fileBytes(source);
    if (!bytes) return WriterAccess::ofSourceFailure(readFile(source));
    WriteResult result = rewrite(*bytes, edit, options);
    if (!result) return result;
    if (const std::error_code error = replaceFile(target, result.bytes())) return WriterAccess::ofWriteFailure(error);
    return result;
  } catch (const std::exception& fault) {
    return failureOf(fault);
  }
}

}  // namespace objtable
