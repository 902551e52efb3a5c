// objtable._objtable: the compiled half of the Python package. It reads
// containers through the library with the GIL released, and gives the
// library's table to Python as a lazy sequence: an Object named tuple is
// made only when a row is looked at, so a million-object table costs the
// library's arena and nothing per row. Frames are built from the arena
// directly (columns.h).
//
// Failures come back as a Failure record rather than an exception: the
// exception classes live in the Python half, which turns a Failure into the
// matching OSError or objtable.Error subclass.
#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/byte_order.h"
#include "columns.h"
#include "objtable/objtable.h"
#include "table_view.h"
#include "value_cursor.h"
#include "value_text.h"

namespace py = pybind11;

namespace objtable::python {
// Registers _EditRefusal, _Editor and escape on the module; the module's init calls it before
// anything else is defined.
void addEditor(py::module_& module);  // edit.cpp
}

using objtable::python::ColumnOptions;
using objtable::python::TableView;
using objtable::python::valueOf;
using objtable::python::valuesOf;

namespace {

// The named tuple type every row is made as; the Python half hands it over
// at import time.
py::object& objectType() {
  // Holds no object until the Python half calls _set_object_type. rowOf and differencesOf both
  // read it, so that call has to come before any row or comparison is made.
  static py::object* type = new py::object();  // never freed: outlives the interpreter's teardown order
  return *type;
}

// One row as an Object: the six values, then tuple.__new__(Object, values),
// which is what the named tuple's own constructor does, without the Python
// frame.
py::object rowOf(const objtable::Object& object, bool raw) {
  // Six slots, one per value that valuesOf gives, in Object's field order (Type, PosX, PosY,
  // Orientation, Player, Name).
  py::tuple values(6);
  std::size_t i = 0;
  // valueOf makes each value a str or, when raw is set, bytes, so a row's types follow the table's
  // raw flag.
  for (std::string_view value : valuesOf(object)) values[i++] = valueOf(value, raw);
  py::tuple args(1);
  args[0] = std::move(values);
  // tuple's own tp_new with the args tuple (values,) builds an instance of the Object type holding
  // the six items. It returns a new reference, or NULL with a Python error set.
  PyObject* row = PyTuple_Type.tp_new(reinterpret_cast<PyTypeObject*>(objectType().ptr()), args.ptr(), nullptr);
  if (row == nullptr) throw py::error_already_set();
  // Steals the new reference that tp_new returned, so it is released exactly once.
  return py::reinterpret_steal<py::object>(row);
}

py::object rowAt(const TableView& view, Py_ssize_t i) { return rowOf(view.at(i), view.raw()); }

py::object item(const TableView& view, Py_ssize_t index) {
  // Negative indexes count from the end. With 10 rows, -1 becomes 9, and -11 becomes -1, which the
  // next check rejects as out of range.
  if (index < 0) index += view.size();
  if (index < 0 || index >= view.size()) throw py::index_error("Table index out of range");
  return rowAt(view, index);
}

TableView slice(const TableView& view, const py::slice& slice) {
  Py_ssize_t start = 0, stop = 0, step = 0;
  // PySlice_Unpack fills in the defaults and clamps them to Py_ssize_t. PySlice_AdjustIndices then
  // clamps them to the size and returns how many rows the slice selects. With 10 rows, [::-2]
  // gives start 9, step -2 and count 5 (rows 9, 7, 5, 3, 1).
  if (PySlice_Unpack(slice.ptr(), &start, &stop, &step) < 0) throw py::error_already_set();
  const Py_ssize_t count = PySlice_AdjustIndices(view.size(), &start, &stop, step);
  return view.sliced(start, step, count);
}

bool equal(const TableView& a, const TableView& b) noexcept {
  // Tables with the same bytes but different raw flags count as unequal, because their rows would
  // hold str in one and bytes in the other.
  if (a.raw() != b.raw() || a.size() != b.size()) return false;
  for (Py_ssize_t i = 0; i < a.size(); ++i) {
    // Compares the library's objects directly, so equality makes no Python objects.
    if (!(a.at(i) == b.at(i))) return false;
  }
  return true;
}

// The first row in [start, stop) equal to `value`, or -1.
Py_ssize_t find(const TableView& view, const py::handle& value, Py_ssize_t start, Py_ssize_t stop) {
  // Each row is built as an Object and compared with Python's ==. A plain tuple of the same six
  // values therefore matches, but bytes values never match a str table's rows.
  for (Py_ssize_t i = start; i < stop; ++i) {
    const int same = PyObject_RichCompareBool(rowAt(view, i).ptr(), value.ptr(), Py_EQ);
    // A result of -1 means the comparison raised; that Python error is propagated.
    if (same < 0) throw py::error_already_set();
    if (same == 1) return i;
  }
  return -1;
}

// list.index's bounds: negative ones count from the end.
Py_ssize_t indexOf(const TableView& view, const py::object& value, Py_ssize_t start, Py_ssize_t stop) {
  const Py_ssize_t size = view.size();
  // With 10 rows, start -3 becomes 7 and start -20 becomes 0. The default stop, Py_ssize_t's
  // maximum, is cut to the size on the next line. A start past the end finds nothing and raises
  // ValueError.
  if (start < 0) start = std::max<Py_ssize_t>(start + size, 0);
  if (stop < 0) stop = std::max<Py_ssize_t>(stop + size, 0);
  const Py_ssize_t found = find(view, value, start, std::min(stop, size));
  if (found < 0) throw py::value_error("value is not in the table");
  return found;
}

Py_ssize_t countOf(const TableView& view, const py::object& value) {
  Py_ssize_t count = 0;
  // Each search resumes just after the previous match, so each row is compared once. Rows 2 and 5
  // matching gives searches from 0, 3 and 6, and a count of 2.
  for (Py_ssize_t at = 0; (at = find(view, value, at, view.size())) >= 0; ++at) ++count;
  return count;
}

class TableIterator {
 public:
  // Keeps its own TableView by value; next_ counts the rows already handed out, in either
  // direction.
  TableIterator(TableView view, bool reversed) : view_(std::move(view)), reversed_(reversed) {}
  py::object next() {
    if (next_ >= view_.size()) throw py::stop_iteration();
    const Py_ssize_t i = next_++;
    // Reversed, with 4 rows, the calls yield rows 3, 2, 1 and 0 as next_ goes from 0 to 3.
    return rowAt(view_, reversed_ ? view_.size() - 1 - i : i);
  }

 private:
  TableView view_;
  bool reversed_;
  Py_ssize_t next_ = 0;
};

// A pickled table: raw, then each value as its length (4 bytes, little
// endian) and its bytes, row after row.
py::tuple stateOf(const TableView& view) {
  // No row count is written: each row is six length-prefixed values, and the rows end where the
  // bytes end. A value "Tree" is stored as 04 00 00 00 followed by its four bytes.
  std::string bytes;
  for (Py_ssize_t i = 0; i < view.size(); ++i) {
    for (const std::string_view value : valuesOf(view.at(i))) {
      const auto length = static_cast<std::uint32_t>(value.size());
      const std::array<char, 4> lengthBytes = objtable::littleEndian32(length);
      bytes.append(lengthBytes.data(), lengthBytes.size());
      bytes.append(value);
    }
  }
  // The state is (raw, bytes); tableOfState checks for exactly this two-item shape.
  return py::make_tuple(view.raw(), py::bytes(bytes));
}

TableView tableOfState(const py::tuple& state) {
  if (state.size() != 2) throw py::value_error("not a pickled objtable.Table");
  const bool raw = state[0].cast<bool>();
  const std::string bytes = state[1].cast<std::string>();
  objtable::python::ValueCursor cursor(bytes);
  std::vector<objtable::Object> objects;
  // Reading stops only at the end of the bytes, so the input has to hold a whole number of
  // six-value rows.
  while (!cursor.atEnd()) {
    std::array<std::string_view, 6> values;
    for (std::string_view& value : values) {
      const std::string_view lengthBytes = cursor.takeBytes(4);
      // The cursor gives fewer bytes than asked when the input runs out. That is how a cut-off
      // length or value is caught.
      if (lengthBytes.size() != 4) throw py::value_error("a pickled objtable.Table cut short");
      const std::uint32_t length = objtable::loadLittleEndian32(std::span<const char, 4>(lengthBytes.data(), 4));
      value = cursor.takeBytes(length);
      if (value.size() != length) throw py::value_error("a pickled objtable.Table cut short");
    }
    // The views point into `bytes`, which lives until this function returns, after fromObjects has
    // built the table.
    objects.push_back({values[0], values[1], values[2], values[3], values[4], values[5]});
  }
  // The table is shared and const, so slices of the returned view share it.
  auto table = std::make_shared<const objtable::Table>(objtable::Table::fromObjects(objects));
  return TableView(std::move(table), raw);
}

// How a read failed, for the Python half to raise as the right exception.
enum class FailureKind : std::uint8_t { Open, Container, Document };

// converted and checkResultOf fill only the fields of their kind. The others keep these defaults,
// or None where the constructor is given py::none().
struct Failure {
  FailureKind kind = FailureKind::Container;
  std::string message;
  int error = 0;             // errno, for "open"
  std::uint64_t offset = 0;  // for "document"
  py::object objects;        // for "document": a Table of the objects before the fault
  // For "document": the fault's line and column, and the object being read
  // (None before the list).
  py::object line = py::none(), column = py::none(), object = py::none();
};

// Works for any optional-like value: its contents as a Python int or other cast value, or None
// when it is empty.
py::object intOrNone(const auto& value) { return value ? py::cast(*value) : py::none(); }

py::object converted(objtable::Result result, bool raw) {
  // Moves the table out of the result. Each case calls it at most once: for a whole table, or for
  // the objects read before a document's fault.
  const auto viewOf = [&] {
    return TableView(std::make_shared<const objtable::Table>(std::move(result).table()), raw);
  };
  switch (result.outcome()) {
    case objtable::Outcome::Table:
      return py::cast(viewOf());
    case objtable::Outcome::OpenFailed:
      return py::cast(Failure{FailureKind::Open, result.message(), result.openError().value(), 0, py::none()});
    case objtable::Outcome::ContainerRejected:
      return py::cast(Failure{FailureKind::Container, result.message(), 0, 0, py::none()});
    case objtable::Outcome::DocumentError: {
      // A missing offset becomes 0. The line, column and object each become None when the result
      // has none.
      Failure failure{FailureKind::Document, result.message(), 0, result.documentOffset().value_or(0), py::none()};
      failure.line = intOrNone(result.documentLine());
      failure.column = intOrNone(result.documentColumn());
      failure.object = intOrNone(result.documentObject());
      failure.objects = py::cast(viewOf());
      return py::cast(std::move(failure));
    }
    // NotRead, and any outcome not listed, falls through to a container failure carrying the
    // result's message.
    case objtable::Outcome::NotRead:
      break;
  }
  return py::cast(Failure{FailureKind::Container, result.message(), 0, 0, py::none()});
}

// The file system's bytes of a path; the Python half passes os.fsencode(path).
std::filesystem::path pathOf(const py::bytes& path) { return std::filesystem::path(std::string(path)); }

py::object readFile(const py::bytes& path, bool raw) {
  const std::filesystem::path name = pathOf(path);
  objtable::Result result;
  {
    // Only the library call runs without the GIL. Building the Table or Failure after it needs the
    // GIL back.
    py::gil_scoped_release unlocked;
    result = objtable::readFile(name);
  }
  return converted(std::move(result), raw);
}

// Any object with the buffer protocol, held (and so kept from resizing)
// while the GIL is released.
class HeldBuffer {
 public:
  explicit HeldBuffer(const py::object& data) {
    // PyBUF_SIMPLE asks for plain contiguous bytes. An exporter that cannot give them raises here,
    // before any reading starts.
    if (PyObject_GetBuffer(data.ptr(), &view_, PyBUF_SIMPLE) != 0) throw py::error_already_set();
  }
  // Releases exactly the view taken in the constructor. Copying is deleted so the release cannot
  // happen twice.
  ~HeldBuffer() { PyBuffer_Release(&view_); }
  HeldBuffer(const HeldBuffer&) = delete;
  HeldBuffer& operator=(const HeldBuffer&) = delete;
  std::span<const std::byte> bytes() const noexcept {
    return {static_cast<const std::byte*>(view_.buf), static_cast<std::size_t>(view_.len)};
  }

 private:
  Py_buffer view_{};
};

// The findings as tuples (severity, kind, offset, line, column, object,
// excerpt, message), which the Python half makes Finding named tuples.
py::list findingsOf(const std::vector<objtable::Finding>& findings) {
  py::list out;
  for (const objtable::Finding& f : findings) {
    // Any severity other than Error is reported as "warning".
    out.append(py::make_tuple(f.severity == objtable::Severity::Error ? "error" : "warning",
                              std::string(objtable::findingKindName(f.kind)), f.offset, f.line, f.column,
                              intOrNone(f.object), f.excerpt, f.message));
  }
  return out;
}

// A container's check: its findings, or the _Failure a read would give.
py::object checkResultOf(const objtable::CheckResult& check) {
  // A check that read the container returns its findings. Otherwise an open failure keeps its
  // error and anything else becomes a container failure, as converted does for reads.
  if (check) return findingsOf(check.findings());
  if (check.outcome() == objtable::Outcome::OpenFailed) {
    return py::cast(Failure{FailureKind::Open, check.message(), check.openError().value(), 0, py::none()});
  }
  return py::cast(Failure{FailureKind::Container, check.message(), 0, 0, py::none()});
}

py::object checkFile(const py::bytes& path) {
  const std::filesystem::path name = pathOf(path);
  objtable::CheckResult check;
  {
    py::gil_scoped_release unlocked;
    check = objtable::checkFile(name);
  }
  return checkResultOf(check);
}

py::object readBytes(const py::object& data, bool raw) {
  const HeldBuffer buffer(data);
  objtable::Result result;
  {
    py::gil_scoped_release unlocked;
    result = objtable::readBytes(buffer.bytes());
  }
  return converted(std::move(result), raw);
}

// Reads files on threads, each taking the next path in turn, and counts
// those finished for a caller that reports progress.
class ManyReader {
 public:
  // results_ is sized up front, so each worker writes only the slot of the index it took and no
  // lock is needed for the results.
  explicit ManyReader(std::vector<std::filesystem::path> names) : names_(std::move(names)), results_(names_.size()) {}

  void work() {
    // fetch_add hands each index to exactly one worker. Once stopped_ is set, no worker takes a
    // new path, but a file already being read finishes. When stopped_ is set, the short-circuit
    // means i is never read.
    for (std::size_t i; !stopped_ && (i = next_.fetch_add(1, std::memory_order_relaxed)) < names_.size();) {
      results_[i] = objtable::readFile(names_[i]);
      {
        // done_ is changed under the mutex that waitPast's predicate reads it under, so a
        // notification cannot be missed.
        const std::lock_guard lock(mutex_);
        ++done_;
      }
      finished_.notify_one();
    }
  }
  // Waits (without the GIL) until more files are done than `reported`, or
  // `longest` has passed; how many are done.
  std::size_t waitPast(std::size_t reported, std::chrono::milliseconds longest) {
    // Releases the GIL so other Python threads can run while this one waits.
    py::gil_scoped_release unlocked;
    std::unique_lock lock(mutex_);
    // The predicate guards against spurious wakeups. On timeout the count is returned unchanged,
    // and the caller tells that apart by comparing it with `reported`.
    finished_.wait_for(lock, longest, [&] { return done_ > reported; });
    return done_;
  }
  std::size_t total() const noexcept { return names_.size(); }
  void stop() noexcept { stopped_ = true; }
  std::vector<objtable::Result>& results() noexcept { return results_; }

 private:
  std::vector<std::filesystem::path> names_;
  std::vector<objtable::Result> results_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::condition_variable finished_;
  std::size_t done_ = 0;
};

// Calls progress(done, total) in this thread while the others read: when
// files finish, at most every 50 ms, and once at the end.
void reportWhileReading(ManyReader& reader, const py::object& progress) {
  constexpr auto Interval = std::chrono::milliseconds(50);
  const std::size_t total = reader.total();
  std::size_t reported = 0;
  auto last = std::chrono::steady_clock::now();
  // With no files the loop is skipped and progress(0, 0) is the only call.
  while (total != 0) {
    const std::size_t done = reader.waitPast(reported, Interval);
    // When every file is done the loop ends without an intermediate report, so the final call
    // below is the one that reports the total.
    if (done == total) break;
    const auto now = std::chrono::steady_clock::now();
    // A report happens only when the count has moved and 50 ms have passed since the last report.
    // For example, 30 files done 20 ms after the last report give no call until that gap reaches
    // 50 ms.
    if (done != reported && now - last >= Interval) {
      progress(done, total);
      reported = done;
      last = now;
    }
  }
  // Always called exactly once at the end, after the loop.
  progress(total, total);
}

// Reads every path on `workers` threads with the GIL released; the results
// come back in the paths' order. With a `progress` callable, this thread
// reports while the workers read.
py::list readMany(const py::list& paths, std::size_t workers, bool raw, const py::object& progress) {
  std::vector<std::filesystem::path> names;
  names.reserve(paths.size());
  // Every path is cast to bytes here, with the GIL held and before any thread starts.
  for (const py::handle path : paths) names.push_back(pathOf(path.cast<py::bytes>()));
  ManyReader reader(std::move(names));
  // Threads are one at least and no more than the paths. workers 0 gives 1; workers 8 with 3 paths
  // gives 3; no paths gives 1.
  const std::size_t count = std::min(std::max<std::size_t>(workers, 1), std::max<std::size_t>(reader.total(), 1));
  std::vector<std::jthread> threads;
  // Clearing the vector joins the threads through jthread's destructor. The GIL is released so
  // other Python threads run during the join.
  const auto join = [&threads] {
    py::gil_scoped_release unlocked;
    threads.clear();
  };
  if (progress.is_none()) {
    py::gil_scoped_release unlocked;
    // The calling thread is one of the workers here, so only count - 1 threads are started. All of
    // this, the join included, runs without the GIL.
    for (std::size_t t = 1; t < count; ++t) threads.emplace_back([&reader] { reader.work(); });
    reader.work();  // this thread is one of the workers
    threads.clear();
  } else {
    {
      py::gil_scoped_release unlocked;
      // With a callback, all `count` threads read, and this thread only waits and reports.
      for (std::size_t t = 0; t < count; ++t) threads.emplace_back([&reader] { reader.work(); });
    }
    try {
      reportWhileReading(reader, progress);
    } catch (...) {
      // If progress raises, the workers take no new paths. The join waits for the reads in flight,
      // because the threads use `reader`, which lives on this stack, before the exception leaves.
      reader.stop();
      join();
      throw;
    }
    join();
  }
  py::list converted_results(reader.total());
  // Converted with the GIL held, in the paths' order, since each result sits at its path's index.
  for (std::size_t i = 0; i < reader.total(); ++i) {
    converted_results[i] = converted(std::move(reader.results()[i]), raw);
  }
  return converted_results;
}

// The whole document: its bytes, or the Failure read_file would give.
py::object convertedDocument(const objtable::DocumentResult& result) {
  // On success, the document's bytes as a Python bytes object.
  if (result.ok()) return py::bytes(result.document().data(), result.document().size());
  if (result.outcome() == objtable::Outcome::OpenFailed) {
    return py::cast(Failure{FailureKind::Open, result.message(), result.openError().value(), 0, py::none()});
  }
  return py::cast(Failure{FailureKind::Container, result.message(), 0, 0, py::none()});
}

py::object readDocumentFile(const py::bytes& path) {
  const std::filesystem::path name = pathOf(path);
  objtable::DocumentResult result;
  {
    py::gil_scoped_release unlocked;
    result = objtable::readDocumentFile(name);
  }
  return convertedDocument(result);
}

py::object readDocumentBytes(const py::object& data) {
  const HeldBuffer buffer(data);
  objtable::DocumentResult result;
  {
    py::gil_scoped_release unlocked;
    result = objtable::readDocumentBytes(buffer.bytes());
  }
  return convertedDocument(result);
}

// The container's bytes; or ("document", message, line, column, object,
// offset, objects: an empty Table, none being kept) for a document the
// reader rejects, ("value", message) for the rest.
py::object pack(const py::object& document, const py::object& like, int level, bool check) {
  // The document and the optional template stay held as buffers across the GIL release below, so
  // the spans taken from them remain valid.
  const HeldBuffer text(document);
  std::optional<HeldBuffer> templateBytes;
  if (!like.is_none()) templateBytes.emplace(like);
  objtable::PackResult result;
  {
    py::gil_scoped_release unlocked;
    objtable::PackOptions options;
    options.level = level;
    options.checkDocument = check;
    // options.like points into templateBytes' buffer, which outlives the packDocument call.
    if (templateBytes) options.like = templateBytes->bytes();
    const auto bytes = text.bytes();
    result = objtable::packDocument(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                    options);
  }
  if (result.ok()) return py::bytes(reinterpret_cast<const char*>(result.bytes().data()), result.bytes().size());
  // A document error gives a seven-item tuple, ending in an empty str Table, since packing keeps
  // no objects.
  if (const auto& error = result.error()) {
    return py::make_tuple("document", error->message, error->line, error->column,
                          error->object ? py::cast(*error->object) : py::none(), error->offset,
                          py::cast(TableView(std::make_shared<const objtable::Table>(), false)));
  }
  // Any other failure gives a two-item tuple with the result's message.
  return py::make_tuple("value", result.message());
}

// 0, or the system's error: (errno on POSIX, the Windows error there) and its words.
py::tuple replaceFile(const py::bytes& path, const py::object& data) {
  const std::filesystem::path name = pathOf(path);
  const HeldBuffer buffer(data);
  std::error_code error;
  {
    py::gil_scoped_release unlocked;
    error = objtable::replaceFile(name, buffer.bytes());
  }
  // On success error.value() is 0 and the message is empty, which gives (0, '').
  return py::make_tuple(error.value(), error ? error.message() : std::string());
}

py::dict frameColumnsOf(const py::list& tables, const py::object& paths, bool numeric, bool unescape) {
  std::vector<const TableView*> views;
  views.reserve(tables.size());
  // The cast raises when an item is not a Table. The pointers stay valid for the call because the
  // `tables` list keeps the objects alive.
  for (const py::handle table : tables) views.push_back(&table.cast<const TableView&>());
  return objtable::python::frameColumns(views, paths, ColumnOptions{numeric, unescape});
}

// What changed between two tables, as the columns of the frame
// objtable.compare returns: one row per changed field, one per added or
// removed object. The comparison runs without the GIL.
py::dict differencesOf(const TableView& before, const TableView& after) {
  // A view whose whole() gives no Table has its rows copied into a new Table held in `copy`. The
  // returned reference then points into that copy.
  const auto tableOf = [](const TableView& view, std::optional<objtable::Table>& copy) -> const objtable::Table& {
    if (const objtable::Table* table = view.whole()) return *table;
    std::vector<objtable::Object> objects;
    objects.reserve(static_cast<std::size_t>(view.size()));
    for (Py_ssize_t i = 0; i < view.size(); ++i) objects.push_back(view.at(i));
    return copy.emplace(objtable::Table::fromObjects(objects));
  };
  // The copies are declared here so they outlive the references first and second.
  std::optional<objtable::Table> copies[2];
  const objtable::Table& first = tableOf(before, copies[0]);
  const objtable::Table& second = tableOf(after, copies[1]);
  std::vector<objtable::Difference> differences;
  {
    py::gil_scoped_release unlocked;
    differences = objtable::compare(first, second);
  }
  // A DifferenceKind's value is used as the index, so this order has to follow that enum's.
  static constexpr const char* Kinds[] = {"added", "removed", "changed"};
  // Field numbers index the Object type's _fields, so field names come out as the named tuple
  // spells them.
  const py::tuple fieldNames = objectType().attr("_fields");
  const bool raw = before.raw();
  // The placeholder used for rows without values: an empty value that is str or bytes according to
  // before's raw flag.
  const py::object empty = valueOf({}, raw);
  const auto indexOf = [](const std::optional<std::size_t>& index) -> py::object {
    return index ? py::object(py::int_(*index)) : py::object(py::none());
  };
  py::list kinds, befores, afters, fields, olds, news;
  // All six lists grow together, so each index across them is one row of the frame.
  const auto add = [&](const objtable::Difference& d, py::object field, py::object old, py::object now) {
    kinds.append(Kinds[static_cast<std::size_t>(d.kind)]);
    befores.append(indexOf(d.before));
    afters.append(indexOf(d.after));
    fields.append(std::move(field));
    olds.append(std::move(old));
    news.append(std::move(now));
  };
  for (const objtable::Difference& d : differences) {
    // An added or removed object gets one row with field "" and empty old and new values, plus a
    // row for each field it lists. A changed object with two field changes gives exactly two rows.
    if (d.kind != objtable::DifferenceKind::Changed) add(d, py::str(""), empty, empty);
    for (const objtable::FieldChange& change : d.fields) {
      add(d, fieldNames[static_cast<std::size_t>(change.field)], valueOf(change.oldValue, raw),
          valueOf(change.newValue, raw));
    }
  }
  py::dict columns;
  columns["kind"] = kinds;
  columns["before"] = befores;
  columns["after"] = afters;
  columns["field"] = fields;
  columns["old"] = olds;
  columns["new"] = news;
  return columns;
}

// objtable._frame first: without pandas its ImportError names the extra to
// install, where building the columns would fail first on numpy.
py::object frameOf(const std::vector<const TableView*>& views, const py::object& paths, ColumnOptions options) {
  // frame_of receives the dict of columns that frameColumns builds.
  const py::object frame_of = py::module_::import("objtable._frame").attr("frame_of");
  return frame_of(objtable::python::frameColumns(views, paths, options));
}

py::object checkBytes(const py::object& data) {
  const HeldBuffer buffer(data);
  objtable::CheckResult check;
  {
    py::gil_scoped_release unlocked;
    check = objtable::checkBytes(buffer.bytes());
  }
  return checkResultOf(check);
}

py::list checkDocument(const py::object& data) {
  const HeldBuffer buffer(data);
  std::vector<objtable::Finding> findings;
  {
    py::gil_scoped_release unlocked;
    const std::span<const std::byte> bytes = buffer.bytes();
    // Only the document's bytes are checked, so there is no Failure case: the result is always a
    // list of findings.
    findings = objtable::checkDocument({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  }
  return findingsOf(findings);
}

}  // namespace

namespace objtable::python {
// Lets edit.cpp's Editor::table give the same Table or Failure that read_bytes gives.
py::object tableOrFailure(Result result, bool raw) { return converted(std::move(result), raw); }
}  // namespace objtable::python

PYBIND11_MODULE(_objtable, module) {
  module.doc() = "The compiled half of objtable: reads through the C++ library. Use the objtable package.";
  // Registered first, before the functions and types below.
  objtable::python::addEditor(module);
  module.def(
      "version", [] { return std::string(objtable::version()); }, "The C++ library's version.");
  // Has to be called before rows are made or tables are compared, since both read the type it
  // sets.
  module.def(
      "_set_object_type", [](py::object type) { objectType() = std::move(type); },
      "Sets the named tuple type rows are made as.");

  py::class_<TableView> table(module, "Table", R"doc(The objects of one document, in document order.

A sequence: len(table), table[i] (negative too), table[i:j:k] (another Table
sharing the same storage), iteration, reversed(), `in`, index() and count().
Each element is an objtable.Object made when it is looked at; the table
itself holds only the values' bytes, as the C++ library stores them. A
Table pickles (its rows and raw), so it crosses processes.)doc");
  // pybind11 tries the overloads in order: an int goes to item, and a slice, which cannot convert
  // to an index, goes to slice.
  table.def("__len__", &TableView::size)
      .def("__getitem__", &item, py::arg("index"))
      .def("__getitem__", &slice, py::arg("index"))
      .def("__iter__", [](const TableView& view) { return TableIterator(view, false); })
      .def("__reversed__", [](const TableView& view) { return TableIterator(view, true); })
      .def("__contains__",
           [](const TableView& view, const py::object& value) { return find(view, value, 0, view.size()) >= 0; })
      .def("index", &indexOf, py::arg("value"), py::arg("start") = 0,
           py::arg("stop") = std::numeric_limits<Py_ssize_t>::max(),
           "The index of the first row equal to value in [start, stop); ValueError if none.")
      .def("count", &countOf, py::arg("value"), "How many rows equal value.")
      .def("__eq__",
           [](const TableView& self, const py::object& other) -> py::object {
             // NotImplemented lets Python try the other operand's __eq__, and then fall back to
             // identity.
             if (!py::isinstance<TableView>(other)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
             return py::bool_(equal(self, other.cast<const TableView&>()));
           })
      .def("__repr__",
           [](const TableView& view) {
             return "<objtable.Table of " + std::to_string(view.size()) + " objects (" +
                    (view.raw() ? "bytes" : "str") + ")>";
           })
      .def_property_readonly("raw", &TableView::raw, "True when the values are bytes, False when str.")
      .def(
          "to_pandas",
          [](const TableView& self, bool numeric, bool unescape) {
            return frameOf({&self}, py::none(), ColumnOptions{numeric, unescape});
          },
          py::kw_only(), py::arg("numeric") = false, py::arg("unescape") = false,
          R"doc(The table as a pandas DataFrame: Type, PosX, PosY, Orientation, Player, Name.

Every value a string as written (bytes with raw=True). numeric=True: PosX,
PosY and Orientation float64 (NaN where not a number), Player Int64 (<NA>
where not an integer), Type a category with sorted categories. unescape=True
decodes the entity and character references in every value first. Imports
pandas.)doc")
      .def(
          "plot",
          [](const py::object& self, const py::kwargs& options) {
            return py::module_::import("objtable.plotting").attr("plot")(self, **options);
          },
          "Plots the objects (objtable.plotting.plot); imports matplotlib.")
      .def(py::pickle(&stateOf, &tableOfState))
      .attr("__hash__") = py::none();
  // Makes the class report itself as objtable.Table rather than under the compiled module.
  table.attr("__module__") = "objtable";
  // Registering Table as a virtual subclass makes isinstance(table, Sequence) true, but adds none
  // of Sequence's mixin methods.
  py::module_::import("collections.abc").attr("Sequence").attr("register")(table);

  // Iterators return themselves from __iter__, so a _TableIterator can be iterated directly.
  py::class_<TableIterator>(module, "_TableIterator")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &TableIterator::next);

  py::enum_<FailureKind>(module, "FailureKind", "How a read failed: the file did not open, or its container or document.")
      .value("open", FailureKind::Open)
      .value("container", FailureKind::Container)
      .value("document", FailureKind::Document);
  py::class_<Failure>(module, "_Failure")
      .def_readonly("kind", &Failure::kind)
      .def_readonly("message", &Failure::message)
      .def_readonly("error", &Failure::error)
      .def_readonly("offset", &Failure::offset)
      .def_readonly("objects", &Failure::objects)
      .def_readonly("line", &Failure::line)
      .def_readonly("column", &Failure::column)
      .def_readonly("object", &Failure::object);

  module.def("read_file", &readFile, py::arg("path"), py::arg("raw"),
             "Reads the container at a path (bytes); a Table or a _Failure.");
  module.def("read_bytes", &readBytes, py::arg("data"), py::arg("raw"),
             "Reads a container held in a bytes-like object; a Table or a _Failure.");
  module.def("check_file", &checkFile, py::arg("path"),
             "Checks the container at a path (bytes); a list of finding tuples or a _Failure.");
  module.def("check_bytes", &checkBytes, py::arg("data"),
             "Checks a container held in a bytes-like object; a list of finding tuples or a _Failure.");
  module.def("check_document", &checkDocument, py::arg("data"),
             "Checks a document's bytes (any bytes-like object); a list of finding tuples.");
  module.def("read_many", &readMany, py::arg("paths"), py::arg("workers"), py::arg("raw"),
             py::arg("progress") = py::none(),
             "Reads every path (bytes) on a pool of threads; a list of Tables and _Failures. "
             "progress(done, total) is called in this thread while they read, and once at the end.");
  module.def("read_document_file", &readDocumentFile, py::arg("path"),
             "The document of the container at a path (bytes): bytes or a _Failure.");
  module.def("read_document_bytes", &readDocumentBytes, py::arg("data"),
             "The document of a container held in a bytes-like object: bytes or a _Failure.");
  module.def("pack", &pack, py::arg("document"), py::arg("like"), py::arg("level"), py::arg("check"),
             "A document packed into a container: bytes, or a tuple saying why not (see objtable.pack).");
  module.def("replace_file", &replaceFile, py::arg("path"), py::arg("data"),
             "Saves data as the file at path (bytes) through a temporary file: (0, '') or (error, message).");
  module.def(
      "number_of", [](const py::bytes& text) { return objtable::python::numberOf(std::string_view(text)); },
      py::arg("text"), "The number a value's bytes give (value_text.h's rule), NaN when they are not one.");
  module.def("compare", &differencesOf, py::arg("before"), py::arg("after"),
             "What changed between two Tables: the columns kind, before, after, field, old, new as lists.");
  // Registers IntegerValues and CategoryValues, so the results that the columns' finish methods
  // cast have Python types when frame_columns runs.
  objtable::python::addColumnTypes(module);
  module.def("frame_columns", &frameColumnsOf, py::arg("tables"), py::arg("paths"), py::arg("numeric"),
             py::arg("unescape"), "The columns of one frame of every table's rows (see columns.h).");
}
