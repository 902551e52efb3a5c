// objtable._objtable: the compiled half of the Python package. It reads
// containers through the library with the GIL released, and gives the
// library's table to Python as a lazy sequence: an Object named tuple is
// made only when a row is looked at, so a million-object table costs the
// library's arena and nothing per row.
//
// Failures come back as a Failure record rather than an exception: the
// exception classes live in the Python half, which turns a Failure into the
// matching OSError or objtable.Error subclass.
#include <pybind11/pybind11.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "objtable/objtable.h"

namespace py = pybind11;

namespace {

// The named tuple type every row is made as; the Python half hands it over
// at import time.
py::object& objectType() {
  static py::object* type = new py::object();  // never freed: outlives the interpreter's teardown order
  return *type;
}

py::object valueOf(std::string_view value, bool raw) {
  PyObject* made = raw ? PyBytes_FromStringAndSize(value.data(), static_cast<Py_ssize_t>(value.size()))
                       : PyUnicode_DecodeUTF8(value.data(), static_cast<Py_ssize_t>(value.size()), "surrogateescape");
  if (made == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(made);
}

// One row as an Object: the six values, then tuple.__new__(Object, values),
// which is what the named tuple's own constructor does, without the Python
// frame.
py::object rowOf(const objtable::Object& object, bool raw) {
  py::tuple values(6);
  std::size_t i = 0;
  for (std::string_view value :
       {object.type, object.posX, object.posY, object.orientation, object.player, object.name}) {
    values[i++] = valueOf(value, raw);
  }
  py::tuple args(1);
  args[0] = std::move(values);
  PyObject* row = PyTuple_Type.tp_new(reinterpret_cast<PyTypeObject*>(objectType().ptr()), args.ptr(), nullptr);
  if (row == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(row);
}

// A view of a library table: rows start, start + step, ... (count of them).
// Slices share the table, so slicing copies nothing.
class TableView {
 public:
  TableView(std::shared_ptr<const objtable::Table> table, bool raw)
      : table_(std::move(table)), raw_(raw), count_(static_cast<Py_ssize_t>(table_->size())) {}
  TableView(const TableView& base, Py_ssize_t start, Py_ssize_t step, Py_ssize_t count)
      : table_(base.table_), raw_(base.raw_), start_(start), step_(step), count_(count) {}

  Py_ssize_t size() const noexcept { return count_; }
  bool raw() const noexcept { return raw_; }
  objtable::Object at(Py_ssize_t i) const noexcept { return (*table_)[static_cast<std::size_t>(start_ + i * step_)]; }
  py::object row(Py_ssize_t i) const { return rowOf(at(i), raw_); }

  py::object item(Py_ssize_t index) const {
    if (index < 0) index += count_;
    if (index < 0 || index >= count_) throw py::index_error("Table index out of range");
    return row(index);
  }
  TableView slice(const py::slice& slice) const {
    Py_ssize_t start = 0, stop = 0, step = 0;
    if (PySlice_Unpack(slice.ptr(), &start, &stop, &step) < 0) throw py::error_already_set();
    const Py_ssize_t count = PySlice_AdjustIndices(count_, &start, &stop, step);
    return TableView(*this, start_ + start * step_, step_ * step, count);
  }

  bool equals(const TableView& other) const noexcept {
    if (raw_ != other.raw_ || count_ != other.count_) return false;
    for (Py_ssize_t i = 0; i < count_; ++i) {
      if (!(at(i) == other.at(i))) return false;
    }
    return true;
  }

  // The six columns as lists, without a tuple per row in between: what a
  // DataFrame is built from. Values repeat a great deal down some columns (a
  // few types, players, orientations), so such a column hands out one
  // object per distinct value: a million rows then hold far fewer than six
  // million strings. A column whose first values hardly repeat (positions,
  // names) stops looking, as the lookups would cost more than they save.
  // The views are into the table, which outlives this call.
  py::tuple columns() const {
    constexpr Py_ssize_t Trial = 4096;               // values looked at before deciding
    constexpr std::size_t MostRemembered = 1 << 12;  // distinct values kept per column
    py::tuple result(6);
    for (int c = 0; c < 6; ++c) {
      py::list list(count_);
      std::unordered_map<std::string_view, py::object> seen;
      bool remembering = true;
      Py_ssize_t hits = 0;
      for (Py_ssize_t i = 0; i < count_; ++i) {
        const objtable::Object object = at(i);
        const std::string_view values[] = {object.type,        object.posX,   object.posY,
                                           object.orientation, object.player, object.name};
        const std::string_view value = values[c];
        py::object made;
        if (!remembering) {
          made = valueOf(value, raw_);
        } else if (const auto found = seen.find(value); found != seen.end()) {
          made = found->second;
          ++hits;
        } else {
          made = valueOf(value, raw_);
          if (seen.size() < MostRemembered) seen.emplace(value, made);
        }
        if (i == Trial && hits < Trial / 2) {
          remembering = false;
          seen.clear();
        }
        PyList_SET_ITEM(list.ptr(), i, made.release().ptr());
      }
      result[c] = std::move(list);
    }
    return result;
  }

 private:
  std::shared_ptr<const objtable::Table> table_;
  bool raw_;
  Py_ssize_t start_ = 0;
  Py_ssize_t step_ = 1;
  Py_ssize_t count_;
};

class TableIterator {
 public:
  TableIterator(TableView view, bool reversed) : view_(std::move(view)), reversed_(reversed) {}
  py::object next() {
    if (next_ >= view_.size()) throw py::stop_iteration();
    const Py_ssize_t i = next_++;
    return view_.row(reversed_ ? view_.size() - 1 - i : i);
  }

 private:
  TableView view_;
  bool reversed_;
  Py_ssize_t next_ = 0;
};

// How a read failed, for the Python half to raise as the right exception.
struct Failure {
  std::string kind;  // "open", "container" or "document"
  std::string message;
  int error = 0;             // errno, for "open"
  std::uint64_t offset = 0;  // for "document"
  py::object objects;        // for "document": a Table of the objects before the fault
};

py::object converted(objtable::Result result, bool raw) {
  const auto viewOf = [&] {
    return TableView(std::make_shared<const objtable::Table>(std::move(result).table()), raw);
  };
  switch (result.outcome()) {
    case objtable::Outcome::Table:
      return py::cast(viewOf());
    case objtable::Outcome::OpenFailed:
      return py::cast(Failure{"open", result.message(), result.openError().value(), 0, py::none()});
    case objtable::Outcome::ContainerRejected:
      return py::cast(Failure{"container", result.message(), 0, 0, py::none()});
    case objtable::Outcome::DocumentError: {
      Failure failure{"document", result.message(), 0, result.documentOffset().value_or(0), py::none()};
      failure.objects = py::cast(viewOf());
      return py::cast(std::move(failure));
    }
    case objtable::Outcome::NotRead:
      break;
  }
  return py::cast(Failure{"container", result.message(), 0, 0, py::none()});
}

// The file system's bytes of a path; the Python half passes os.fsencode(path).
std::filesystem::path pathOf(const py::bytes& path) { return std::filesystem::path(std::string(path)); }

py::object readFile(const py::bytes& path, bool raw) {
  const std::filesystem::path name = pathOf(path);
  objtable::Result result;
  {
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
    if (PyObject_GetBuffer(data.ptr(), &view_, PyBUF_SIMPLE) != 0) throw py::error_already_set();
  }
  ~HeldBuffer() { PyBuffer_Release(&view_); }
  HeldBuffer(const HeldBuffer&) = delete;
  HeldBuffer& operator=(const HeldBuffer&) = delete;
  std::span<const std::byte> bytes() const noexcept {
    return {static_cast<const std::byte*>(view_.buf), static_cast<std::size_t>(view_.len)};
  }

 private:
  Py_buffer view_{};
};

py::object readBytes(const py::object& data, bool raw) {
  const HeldBuffer buffer(data);
  objtable::Result result;
  {
    py::gil_scoped_release unlocked;
    result = objtable::readBytes(buffer.bytes());
  }
  return converted(std::move(result), raw);
}

// Reads every path on `workers` threads, each taking the next path in turn,
// with the GIL released for the whole run; the results come back in the
// paths' order.
py::list readMany(const py::list& paths, std::size_t workers, bool raw) {
  std::vector<std::filesystem::path> names;
  names.reserve(paths.size());
  for (const py::handle path : paths) names.push_back(pathOf(path.cast<py::bytes>()));
  std::vector<objtable::Result> results(names.size());
  {
    py::gil_scoped_release unlocked;
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
      for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < names.size();) {
        results[i] = objtable::readFile(names[i]);
      }
    };
    std::vector<std::jthread> threads;
    const std::size_t count = std::min(std::max<std::size_t>(workers, 1), std::max<std::size_t>(names.size(), 1));
    for (std::size_t t = 1; t < count; ++t) threads.emplace_back(work);
    work();  // this thread is one of the workers
  }
  py::list converted_results(names.size());
  for (std::size_t i = 0; i < results.size(); ++i) {
    converted_results[i] = converted(std::move(results[i]), raw);
  }
  return converted_results;
}

}  // namespace

PYBIND11_MODULE(_objtable, module) {
  module.doc() = "The compiled half of objtable: reads through the C++ library. Use the objtable package.";
  module.def(
      "version", [] { return std::string(objtable::version()); }, "The C++ library's version.");
  module.def(
      "_set_object_type", [](py::object type) { objectType() = std::move(type); },
      "Sets the named tuple type rows are made as.");

  py::class_<TableView>(module, "Table", R"doc(The objects of one document, in document order.

A sequence: len(table), table[i] (negative too), table[i:j:k] (another Table
sharing the same storage), iteration and reversed(). Each element is an
objtable.Object made when it is looked at; the table itself holds only the
values' bytes, as the C++ library stores them.)doc")
      .def("__len__", &TableView::size)
      .def("__getitem__", &TableView::item, py::arg("index"))
      .def("__getitem__", &TableView::slice, py::arg("index"))
      .def("__iter__", [](const TableView& view) { return TableIterator(view, false); })
      .def("__reversed__", [](const TableView& view) { return TableIterator(view, true); })
      .def("__eq__",
           [](const TableView& self, const py::object& other) -> py::object {
             if (!py::isinstance<TableView>(other)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
             return py::bool_(self.equals(other.cast<const TableView&>()));
           })
      .def_property_readonly("raw", &TableView::raw, "True when the values are bytes, False when str.")
      .def("_columns", &TableView::columns, "The six columns as lists of values.")
      .attr("__hash__") = py::none();

  py::class_<TableIterator>(module, "_TableIterator")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &TableIterator::next);

  py::class_<Failure>(module, "_Failure")
      .def_readonly("kind", &Failure::kind)
      .def_readonly("message", &Failure::message)
      .def_readonly("error", &Failure::error)
      .def_readonly("offset", &Failure::offset)
      .def_readonly("objects", &Failure::objects);

  module.def("read_file", &readFile, py::arg("path"), py::arg("raw"),
             "Reads the container at a path (bytes); a Table or a _Failure.");
  module.def("read_bytes", &readBytes, py::arg("data"), py::arg("raw"),
             "Reads a container held in a bytes-like object; a Table or a _Failure.");
  module.def("read_many", &readMany, py::arg("paths"), py::arg("workers"), py::arg("raw"),
             "Reads every path (bytes) on a pool of threads; a list of Tables and _Failures.");
}
