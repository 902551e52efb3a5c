// The Python Table: a view of a library table (rows start, start + step,
// ... of it), sharing the table so that slicing copies nothing, and the
// Python values made from its bytes.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>
#include <string_view>
#include <utility>

#include "objtable/objtable.h"

namespace objtable::python {

namespace py = pybind11;

// A read as the module gives it: the Table, or the failure that the Python
// half raises (module.cpp).
py::object tableOrFailure(Result result, bool raw);

// A value as Python sees it: bytes with `raw`, else str decoded from UTF-8
// with surrogateescape (so encoding it back gives the bytes).
inline py::object valueOf(std::string_view value, bool raw) {
  PyObject* made = raw ? PyBytes_FromStringAndSize(value.data(), static_cast<Py_ssize_t>(value.size()))
                       : PyUnicode_DecodeUTF8(value.data(), static_cast<Py_ssize_t>(value.size()), "surrogateescape");
  if (made == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(made);
}

// The six values of an object in column order.
inline std::array<std::string_view, 6> valuesOf(const objtable::Object& o) noexcept {
  return {o.type, o.posX, o.posY, o.orientation, o.player, o.name};
}

class TableView {
 public:
  TableView(std::shared_ptr<const objtable::Table> table, bool raw)
      : table_(std::move(table)), raw_(raw), count_(static_cast<Py_ssize_t>(table_->size())) {}

  Py_ssize_t size() const noexcept { return count_; }
  bool raw() const noexcept { return raw_; }
  objtable::Object at(Py_ssize_t i) const noexcept { return (*table_)[static_cast<std::size_t>(start_ + i * step_)]; }
  // The library's table when this view is all of it, else null.
  const objtable::Table* whole() const noexcept {
    return start_ == 0 && step_ == 1 && static_cast<std::size_t>(count_) == table_->size() ? table_.get() : nullptr;
  }
  // Rows start, start + step, ... (count of them) of this view.
  TableView sliced(Py_ssize_t start, Py_ssize_t step, Py_ssize_t count) const {
    TableView part(*this);
    part.start_ = start_ + start * step_;
    part.step_ = step_ * step;
    part.count_ = count;
    return part;
  }

 private:
  std::shared_ptr<const objtable::Table> table_;
  bool raw_;
  Py_ssize_t start_ = 0;
  Py_ssize_t step_ = 1;
  Py_ssize_t count_;
};

}  // namespace objtable::python
