#include "columns.h"

#include <pybind11/numpy.h>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <thread>
#include <string>
#include <string_view>
#include <unordered_map>

#include "value_text.h"

namespace objtable::python {
namespace {

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
template <typename Value>
using StringMap = std::unordered_map<std::string, Value, StringHash, std::equal_to<>>;

// A numpy object array being filled; numpy starts it with NULLs (or None),
// each replaced once.
class ObjectArray {
 public:
  explicit ObjectArray(Py_ssize_t size)
      : array_(py::dtype("O"), std::vector<py::ssize_t>{size}),
        slots_(static_cast<PyObject**>(array_.mutable_data())) {}
  void set(Py_ssize_t i, py::object value) {
    Py_XDECREF(slots_[i]);
    slots_[i] = value.release().ptr();
  }
  py::object finish() { return std::move(array_); }

 private:
  py::array array_;
  PyObject** slots_;
};

// Strings. Values repeat a great deal down some columns (a few types,
// players, orientations), so such a column hands out one object per
// distinct value; a column whose first values hardly repeat (positions,
// names) stops looking, as the lookups would cost more than they save.
class StringColumn {
 public:
  StringColumn(Py_ssize_t size, bool raw) : array_(size), raw_(raw) {}
  void add(Py_ssize_t i, std::string_view value) {
    constexpr Py_ssize_t Trial = 4096;               // values looked at before deciding
    constexpr std::size_t MostRemembered = 1 << 12;  // distinct values kept
    py::object made;
    if (!remembering_) {
      made = valueOf(value, raw_);
    } else if (const auto found = seen_.find(value); found != seen_.end()) {
      made = found->second;
      ++hits_;
    } else {
      made = valueOf(value, raw_);
      if (seen_.size() < MostRemembered) seen_.emplace(std::string(value), made);
    }
    if (++looked_ == Trial && hits_ < Trial / 2) {
      remembering_ = false;
      seen_.clear();
    }
    array_.set(i, std::move(made));
  }
  py::object finish() { return array_.finish(); }

 private:
  ObjectArray array_;
  bool raw_;
  StringMap<py::object> seen_;
  bool remembering_ = true;
  Py_ssize_t looked_ = 0, hits_ = 0;
};

class NumberColumn {
 public:
  explicit NumberColumn(Py_ssize_t size) : array_(size), data_(array_.mutable_data()) {}
  void add(Py_ssize_t i, std::string_view value) noexcept { data_[i] = numberOf(value); }
  py::object finish() { return std::move(array_); }

 private:
  py::array_t<double> array_;
  double* data_;
};

// IntegerValues being filled.
class IntegerColumn {
 public:
  explicit IntegerColumn(Py_ssize_t size)
      : values_(size), mask_(size), valueData_(values_.mutable_data()), maskData_(mask_.mutable_data()) {}
  void add(Py_ssize_t i, std::string_view value) noexcept {
    const std::optional<std::int64_t> integer = integerOf(value);
    valueData_[i] = integer.value_or(0);
    maskData_[i] = !integer.has_value();
  }
  py::object finish() { return py::cast(IntegerValues{std::move(values_), std::move(mask_)}); }

 private:
  py::array_t<std::int64_t> values_;
  py::array_t<bool> mask_;
  std::int64_t* valueData_;
  bool* maskData_;
};

// Codes into the distinct values, then sorted as Python sorts them (str by
// code point, surrogates from undecodable bytes included; bytes by byte),
// which no hashing of the values by pandas has to do.
class CategoryColumn {
 public:
  CategoryColumn(Py_ssize_t size, bool raw) : codes_(size), data_(codes_.mutable_data()), raw_(raw) {}
  void add(Py_ssize_t i, std::string_view value) {
    auto found = index_.find(value);
    if (found == index_.end()) {
      found = index_.emplace(std::string(value), static_cast<std::int32_t>(distinct_.size())).first;
      distinct_.push_back(found->first);
    }
    data_[i] = found->second;
  }
  py::object finish() {
    py::list values(distinct_.size());
    for (std::size_t i = 0; i < distinct_.size(); ++i) values[i] = valueOf(distinct_[i], raw_);
    const py::list order = py::module_::import("builtins")
                               .attr("sorted")(py::module_::import("builtins").attr("range")(distinct_.size()),
                                               py::arg("key") = values.attr("__getitem__"));
    std::vector<std::int32_t> rank(distinct_.size());
    py::list categories(distinct_.size());
    for (std::size_t j = 0; j < distinct_.size(); ++j) {
      const auto first = order[j].cast<std::size_t>();
      rank[first] = static_cast<std::int32_t>(j);
      categories[j] = values[first];
    }
    for (Py_ssize_t i = 0; i < codes_.size(); ++i) data_[i] = rank[static_cast<std::size_t>(data_[i])];
    return py::cast(CategoryValues{std::move(codes_), std::move(categories)});
  }

 private:
  py::array_t<std::int32_t> codes_;
  std::int32_t* data_;
  bool raw_;
  StringMap<std::int32_t> index_;
  std::vector<std::string_view> distinct_;  // into index_'s keys, which stay put
};

// Below this many rows a second thread costs more than it saves.
constexpr Py_ssize_t ParallelRows = 20000;

constexpr const char* ColumnNames[6] = {"Type", "PosX", "PosY", "Orientation", "Player", "Name"};

// One of the six columns being filled, whatever its kind.
class AnyColumn {
 public:
  virtual ~AnyColumn() = default;
  virtual void add(Py_ssize_t i, std::string_view value) = 0;
  virtual py::object finish() = 0;
};

template <typename Column>
class ColumnOf final : public AnyColumn {
 public:
  template <typename... Arguments>
  explicit ColumnOf(Arguments... arguments) : column_(arguments...) {}
  void add(Py_ssize_t i, std::string_view value) override { column_.add(i, value); }
  py::object finish() override { return column_.finish(); }

 private:
  Column column_;
};

std::unique_ptr<AnyColumn> columnFor(std::size_t c, Py_ssize_t rows, bool raw, bool numeric) {
  if (!numeric || c == 5) return std::make_unique<ColumnOf<StringColumn>>(rows, raw);
  if (c == 0) return std::make_unique<ColumnOf<CategoryColumn>>(rows, raw);
  if (c == 4) return std::make_unique<ColumnOf<IntegerColumn>>(rows);
  return std::make_unique<ColumnOf<NumberColumn>>(rows);
}

}  // namespace

void addColumnTypes(py::module_& module) {
  py::class_<IntegerValues>(module, "IntegerValues", "A column of integers: values, and mask true where one is missing.")
      .def_readonly("values", &IntegerValues::values)
      .def_readonly("mask", &IntegerValues::mask);
  py::class_<CategoryValues>(module, "CategoryValues", "A column of categories: codes into the sorted categories.")
      .def_readonly("codes", &CategoryValues::codes)
      .def_readonly("categories", &CategoryValues::categories);
}

py::dict frameColumns(const std::vector<const TableView*>& tables, const py::object& paths, ColumnOptions options) {
  Py_ssize_t rows = 0;
  bool raw = false;
  for (const TableView* table : tables) {
    rows += table->size();
    raw = table->raw();
  }
  py::dict columns;
  if (!paths.is_none()) {
    ObjectArray column(rows);
    Py_ssize_t row = 0;
    std::size_t t = 0;
    for (const py::handle path : paths) {
      if (t == tables.size()) break;
      for (Py_ssize_t i = 0; i < tables[t]->size(); ++i) column.set(row++, py::reinterpret_borrow<py::object>(path));
      ++t;
    }
    if (t != tables.size()) throw py::value_error("one path is needed for each table");
    columns["path"] = column.finish();
  }
  std::array<std::unique_ptr<AnyColumn>, 6> made;
  for (std::size_t c = 0; c < 6; ++c) made[c] = columnFor(c, rows, raw, options.numeric);
  // One pass over the rows for the columns `which`, each row's values found
  // once for all of them.
  const auto fill = [&](std::initializer_list<std::size_t> which) {
    std::array<std::string, 6> scratch;
    Py_ssize_t row = 0;
    for (const TableView* table : tables) {
      for (Py_ssize_t i = 0; i < table->size(); ++i, ++row) {
        const std::array<std::string_view, 6> values = valuesOf(table->at(i));
        for (const std::size_t c : which) {
          made[c]->add(row, options.unescape ? unescaped(values[c], scratch[c]) : values[c]);
        }
      }
    }
  };
  if (options.numeric && rows >= ParallelRows) {
    // Numbers and integers make no Python object: another thread fills
    // them without the GIL while this one codes the types and makes the
    // names.
    std::exception_ptr failed;
    {
      std::jthread numbers([&] {
        try {
          fill({1, 2, 3, 4});
        } catch (...) {
          failed = std::current_exception();
        }
      });
      fill({0, 5});
    }
    if (failed) std::rethrow_exception(failed);
  } else {
    fill({0, 1, 2, 3, 4, 5});
  }
  for (std::size_t c = 0; c < 6; ++c) columns[ColumnNames[c]] = made[c]->finish();
  return columns;
}

}  // namespace objtable::python
