// Rewriting a container: the source read whole, the changes checked, the
// new document spliced from the source's bytes at the places of the runs,
// packed behind the source's header, and whatever followed the source's
// payload put back after the new one.
#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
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
using writer::DocumentPlaces;
using writer::ObjectPlace;
namespace H = ContainerHeader;

constexpr int HighestLevel = 9;

class CountingSink final : public RowSink {
 public:
  void beginTable() override {}
  void addRow(const Row&) override { ++rows; }
  std::size_t rows = 0;
};

// Whether the reader reads `document` whole, and how many objects it holds.
std::optional<std::size_t> objectsReadWhole(std::string_view document) {
  DocumentText text(document);
  CountingSink sink;
  const StageEnd end = runWholeDocument(scanObjectTable, text, sink);
  if (end.failure == StageFailure::OutOfMemory) throw std::bad_alloc();
  if (!end.ok()) return std::nullopt;
  return sink.rows;
}

// One value to write, or none to keep the source's.
using Values = std::array<std::optional<std::string_view>, FieldCount>;

struct Insertion {
  std::size_t like;
  Values values;
  std::size_t change;  // its place in the edit
};

// What the checked changes come to, object by object.
struct Plan {
  std::vector<bool> removed;
  std::vector<Values> sets;
  std::vector<std::size_t> setAt[FieldCount];   // the change that last set each value, per object
  std::vector<std::vector<Insertion>> inserted;  // before each source object, and after the last
};

// Replays the edit through the checks, then records it; a refusal is the
// first change the checks refuse.
std::variant<Plan, Refusal> planOf(const Edit& edit, std::size_t objects) {
  CheckedEdit checked(objects);
  Plan plan;
  plan.removed.assign(objects, false);
  plan.sets.assign(objects, Values{});
  for (auto& at : plan.setAt) at.assign(objects, 0);
  plan.inserted.resize(objects + 1);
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
          plan.sets[change.object][static_cast<int>(values.front().first)] = values.front().second;
          plan.setAt[static_cast<int>(values.front().first)][change.object] = index;
        }
        break;
      case WriterAccess::Kind::Remove:
        refusal = checked.remove(change.object);
        if (!refusal) plan.removed[change.object] = true;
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
std::optional<Refusal> nameShiftIn(const Plan& plan, const DocumentPlaces& places) {
  const auto shifts = [&](std::size_t object, const Values& values) {
    const auto& name = values[static_cast<int>(Field::Name)];
    return name && name->empty() && places.objects[object].laterName;
  };
  std::optional<Refusal> first;
  const auto note = [&first](Refusal refusal) {
    if (!first || refusal.change < first->change) first = refusal;
  };
  for (std::size_t object = 0; object < plan.sets.size(); ++object) {
    if (!plan.removed[object] && shifts(object, plan.sets[object])) {
      note({plan.setAt[static_cast<int>(Field::Name)][object], object, std::nullopt, Field::Name,
            RefusalReason::NameWouldShift});
    }
  }
  for (std::size_t before = 0; before < plan.inserted.size(); ++before) {
    for (const Insertion& insertion : plan.inserted[before]) {
      if (shifts(insertion.like, insertion.values)) {
        note({insertion.change, insertion.like, before, Field::Name, RefusalReason::NameWouldShift});
      }
    }
  }
  return first;
}

// Writes the new document as source ranges and values. Ranges that follow
// each other in the source (every unchanged object after the one before
// it) are copied as one: the copies are as few as the changes.
class Composer {
 public:
  Composer(std::string_view document, const DocumentPlaces& places) : document_(document), places_(places) {}

  std::string compose(const Plan& plan) {
    const auto& objects = places_.objects;
    if (objects.empty()) return std::string(document_);
    out_.reserve(document_.size() + document_.size() / 16);
    copy(0, objects.front().begin);
    for (std::size_t object = 0; object <= objects.size(); ++object) {
      for (const Insertion& insertion : plan.inserted[object]) item(insertion.like, insertion.values);
      if (object < objects.size() && !plan.removed[object]) item(object, plan.sets[object]);
    }
    copy(items_ == 0 ? places_.listEnd : objects.back().end, document_.size());
    flush();
    return std::move(out_);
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
    out_.append(bytes);
  }
  void flush() {
    out_.append(document_.substr(pendingBegin_, pendingEnd_ - pendingBegin_));
    pendingBegin_ = pendingEnd_;
  }

  // The spacing an object brings with it: what lies between it and the
  // object before; for the first, the whitespace before it.
  void copySpacingOf(std::size_t object) {
    const auto& objects = places_.objects;
    if (object > 0) return copy(objects[object - 1].end, objects[object].begin);
    std::uint64_t begin = objects.front().begin;
    while (begin > 0 && isSpace(document_[begin - 1])) --begin;
    copy(begin, objects.front().begin);
  }
  static bool isSpace(char c) noexcept { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

  // Source object `object`'s element with `values` written into its runs,
  // after its spacing unless it is the list's first.
  void item(std::size_t object, const Values& values) {
    if (items_++ > 0) copySpacingOf(object);
    const ObjectPlace& place = places_.objects[object];
    std::uint64_t at = place.begin;
    for (int field = 0; field < static_cast<int>(FieldCount); ++field) {
      if (!values[field]) continue;
      copy(at, place.runs[field].begin);
      write(*values[field]);
      at = place.runs[field].end;
    }
    copy(at, place.end);
  }

  std::string_view document_;
  const DocumentPlaces& places_;
  std::string out_;
  std::size_t items_ = 0;
  std::uint64_t pendingBegin_ = 0;  // the source's bytes still to copy
  std::uint64_t pendingEnd_ = 0;
};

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

struct EditSource::State {
  DocumentResult document;
  DocumentPlaces places;
  std::vector<std::byte> header;    // the source's, for the new one
  std::vector<std::byte> trailing;  // what followed the source's payload
};

// The reader's verdict on the document first: the places are found by
// its rules only in a document it reads whole.
EditSource::EditSource(std::span<const std::byte> container, WithoutTable) {
  DocumentResult document = readDocumentBytes(container);
  if (!document) {
    read_ = readBytes(container);
    return;
  }
  const std::optional<std::size_t> objects = objectsReadWhole(document.document());
  if (!objects) {
    read_ = readBytes(container);
    return;
  }
  state_ = stateOf(container, std::move(document), *objects);
}

EditSource::EditSource(std::span<const std::byte> container) {
  DocumentResult document = readDocumentBytes(container);
  if (!document) {
    read_ = readBytes(container);
    return;
  }
  read_ = readDocument(document.document());
  if (read_) state_ = stateOf(container, std::move(document), read_.table().size());
}

std::unique_ptr<EditSource::State> EditSource::stateOf(std::span<const std::byte> container, DocumentResult document,
                                                       std::size_t objects) {
  auto state = std::make_unique<State>();
  state->places = writer::locateRuns(document.document(), objects);
  if (state->places.objects.size() != objects) throw writer::PlacesDisagree("the objects counted differ");
  state->document = std::move(document);
  state->header.assign(container.begin(), container.begin() + H::Size);
  const std::span<const std::byte> trailing = trailingBytes(container);
  state->trailing.assign(trailing.begin(), trailing.end());
  return state;
}

EditSource::EditSource(EditSource&&) noexcept = default;
EditSource& EditSource::operator=(EditSource&&) noexcept = default;
EditSource::~EditSource() = default;

bool EditSource::ok() const noexcept { return state_ != nullptr; }

std::size_t EditSource::objects() const noexcept { return state_ ? state_->places.objects.size() : 0; }

WriteResult EditSource::rewrite(const Edit& edit, WriteOptions options) const {
  try {
    if (auto refusal = levelRefusal(options)) return WriterAccess::ofRefusal(*refusal);
    if (!state_) return WriterAccess::ofSourceFailure(Result());
    const DocumentPlaces& places = state_->places;
    auto planned = planOf(edit, places.objects.size());
    if (auto* refusal = std::get_if<Refusal>(&planned)) return WriterAccess::ofRefusal(*refusal);
    const Plan& plan = std::get<Plan>(planned);
    if (auto refusal = nameShiftIn(plan, places)) return WriterAccess::ofRefusal(*refusal);

    PackOptions packing;
    packing.level = options.level;
    packing.like = state_->header;
    packing.checkDocument = false;
    // The new document goes as soon as it is packed: the two are held
    // together only while it deflates.
    const PackResult packed = [&] {
      const std::string rewritten = Composer(state_->document.document(), places).compose(plan);
      return packDocument(rewritten, packing);
    }();
    if (!packed) {
      return WriterAccess::ofWriteFailure(std::make_error_code(
          packed.outcome() == PackOutcome::TooLarge ? std::errc::file_too_large : std::errc::not_enough_memory));
    }
    const std::span<const std::byte> trailing = state_->trailing;
    const std::size_t size = packed.bytes().size() + trailing.size();
    auto bytes = makeUninitialisedBuffer<std::byte>(size);
    std::memcpy(bytes.get(), packed.bytes().data(), packed.bytes().size());
    if (!trailing.empty()) std::memcpy(bytes.get() + packed.bytes().size(), trailing.data(), trailing.size());
    return WriterAccess::ofBytes(std::move(bytes), size);
  } catch (const std::exception& fault) {
    return failureOf(fault);
  }
}

namespace detail {

std::vector<bool> WriterAccess::laterNamesOf(const EditSource& source) {
  std::vector<bool> later;
  if (!source.state_) return later;
  later.reserve(source.state_->places.objects.size());
  for (const ObjectPlace& place : source.state_->places.objects) later.push_back(place.laterName);
  return later;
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
