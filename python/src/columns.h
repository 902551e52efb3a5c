// The columns of a pandas frame, made from the rows of tables straight from
// their arenas: numpy arrays, codes and categories, and Python strings only
// where a column is strings.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <vector>

#include "table_view.h"

namespace objtable::python {

struct ColumnOptions {
  bool numeric = false;   // numbers, integers and categories instead of strings
  bool unescape = false;  // entity references decoded first
};

// Values and a mask (true where the value is missing), as pandas'
// IntegerArray takes them.
struct IntegerValues {
  py::array_t<std::int64_t> values;
  py::array_t<bool> mask;
};

// Codes into the distinct values, sorted as Python sorts them.
struct CategoryValues {
  py::array_t<std::int32_t> codes;
  py::list categories;
};

// Registers IntegerValues and CategoryValues with the module.
void addColumnTypes(py::module_& module);

// The rows of every table in turn, as a dict from column name to its data:
// a numpy object array for a column of strings; with `numeric`, float64
// arrays for PosX, PosY and Orientation, IntegerValues for Player and
// CategoryValues for Type. With `paths`
// (one per table) a "path" column comes first, each table's path repeated.
py::dict frameColumns(const std::vector<const TableView*>& tables, const py::object& paths, ColumnOptions options);

}  // namespace objtable::python
