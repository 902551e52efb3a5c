// objtable._objtable._Editor: the source of one Python Edit, inflated once
// (objtable::EditSource: its table and its runs' places from the one
// document), the changes checked by the library as they are made
// (objtable::CheckedEdit, which knows the places), and the rewrite and the
// save. A refusal comes back as a record for the Python half to raise
// as EditError; a save's failure as its errno.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "objtable/objtable.h"
#include "table_view.h"

namespace py = pybind11;

namespace objtable::python {
namespace {

// A refused change, as EditError names it.
struct EditRefusal {
  std::string message;
  std::optional<std::size_t> object;
  std::optional<std::size_t> before;
  std::optional<int> field;  // the Field's number
  std::string reason;
};

py::object refusalOf(const Refusal& refusal) {
  return py::cast(EditRefusal{refusal.message(), refusal.object, refusal.before,
                              refusal.field ? std::optional<int>(static_cast<int>(*refusal.field)) : std::nullopt,
                              std::string(describe(refusal.reason))});
}

using Pairs = std::vector<std::pair<int, py::bytes>>;

// The values as the library takes them; the bytes stay owned by `held`.
std::vector<std::pair<Field, std::string_view>> valuesOf(const Pairs& pairs, std::vector<std::string>& held) {
  held.clear();
  held.reserve(pairs.size());
  std::vector<std::pair<Field, std::string_view>> values;
  for (const auto& [field, bytes] : pairs) {
    if (field < 0 || field >= static_cast<int>(FieldCount)) throw py::value_error("no such field");
    held.emplace_back(bytes);
    values.emplace_back(static_cast<Field>(field), held.back());
  }
  return values;
}

class Editor {
 public:
  explicit Editor(const py::bytes& source) : source_(sourceOf(source)), edit_(source_) {}

  // The source's Table, or the failure to raise, as read_bytes gives them;
  // once (the table moves out).
  py::object table() { return tableOrFailure(source_.takeRead(), false); }

  // All of an object's values, or none of them.
  py::object set(std::size_t object, const Pairs& pairs) {
    std::vector<std::string> held;
    const auto values = valuesOf(pairs, held);
    for (const auto& [field, bytes] : values) {
      if (const auto why = edit_.valueRefusalAt(object, field, bytes)) {
        if (object >= edit_.objects()) break;  // the index is the first thing wrong
        return refusalOf({edit_.edit().size(), object, std::nullopt, field, *why});
      }
    }
    for (const auto& [field, bytes] : values) {
      if (const auto refusal = edit_.set(object, field, bytes)) return refusalOf(*refusal);
    }
    if (values.empty() && object >= edit_.objects()) {
      return refusalOf({edit_.edit().size(), object, std::nullopt, std::nullopt, RefusalReason::IndexOutOfRange});
    }
    return py::none();
  }

  py::object remove(std::size_t object) {
    if (const auto refusal = edit_.remove(object)) return refusalOf(*refusal);
    return py::none();
  }

  py::object insert(std::size_t before, std::size_t like, const Pairs& pairs) {
    std::vector<std::string> held;
    if (const auto refusal = edit_.insert(before, like, valuesOf(pairs, held))) return refusalOf(*refusal);
    return py::none();
  }

  // The new container's bytes, or a refusal record (none is left to be
  // found here: each change was checked as it was made).
  py::object dumps(int level) {
    WriteResult written = rewrite(level);
    if (written.outcome() == WriteOutcome::Refused && written.refusal()) return refusalOf(*written.refusal());
    if (!written) throw std::runtime_error(written.message());
    return py::bytes(reinterpret_cast<const char*>(written.bytes().data()), written.bytes().size());
  }

  // Saves over `target`; None, a refusal record, or the errno of the save.
  py::object save(const py::bytes& target, int level) {
    WriteResult written = rewrite(level);
    if (written.outcome() == WriteOutcome::Refused && written.refusal()) return refusalOf(*written.refusal());
    if (!written) throw std::runtime_error(written.message());
    std::error_code error;
    {
      py::gil_scoped_release unlocked;
      error = replaceFile(std::filesystem::path(std::string(target)), written.bytes());
    }
    if (error) return py::int_(error.value());
    return py::none();
  }

 private:
  static EditSource sourceOf(const py::bytes& bytes) {
    const std::string_view source(bytes);
    py::gil_scoped_release unlocked;
    return EditSource({reinterpret_cast<const std::byte*>(source.data()), source.size()});
  }

  WriteResult rewrite(int level) {
    if (level < 0 || level > 9) throw py::value_error("level must be 0 to 9, not " + std::to_string(level));
    py::gil_scoped_release unlocked;
    return source_.rewrite(edit_.edit(), {level});
  }

  EditSource source_;  // before edit_, which is made from it
  CheckedEdit edit_;
};

}  // namespace

void addEditor(py::module_& module) {
  py::class_<EditRefusal>(module, "_EditRefusal")
      .def_readonly("message", &EditRefusal::message)
      .def_readonly("object", &EditRefusal::object)
      .def_readonly("before", &EditRefusal::before)
      .def_readonly("field", &EditRefusal::field)
      .def_readonly("reason", &EditRefusal::reason);
  py::class_<Editor>(module, "_Editor")
      .def(py::init<const py::bytes&>(), py::arg("source"))
      .def("table", &Editor::table)
      .def("set", &Editor::set, py::arg("object"), py::arg("values"))
      .def("remove", &Editor::remove, py::arg("object"))
      .def("insert", &Editor::insert, py::arg("before"), py::arg("like"), py::arg("values"))
      .def("dumps", &Editor::dumps, py::arg("level"))
      .def("save", &Editor::save, py::arg("target"), py::arg("level"));
  module.def(
      "escape", [](const py::bytes& text) { return py::bytes(escapeText(std::string(text))); }, py::arg("text"),
      "Plain text as document text.");
}

}  // namespace objtable::python
