// The C interface over objtable::readBytes and its Result: one file, so
// that a change of the Result's shape is one change here.
#include "reading_c.h"

#include <zlib.h>

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "objtable/objtable.h"

struct objtable_check {
  std::vector<objtable::Finding> findings;
};

struct objtable_reading {
  objtable::Result result;
  std::string message;
  std::string values;
  // Memory ran out while this interface copied the result out.
  bool outOfMemory = false;
};

struct objtable_comparison {
  std::size_t rows = 0;
  std::string values;
};

namespace {

using namespace objtable;

// The name of `value` from `names`, one per enumerator in order: a list of
// any other length does not compile, and a value past its end (never made
// by the library) has no name.
template <std::size_t Count, typename Enum, std::size_t N>
const char* nameIn(const char* const (&names)[N], Enum value) noexcept {
  static_assert(N == Count, "one name for each enumerator");
  const auto index = static_cast<std::size_t>(value);
  return index < N ? names[index] : "";
}

const char* nameOf(Outcome outcome) noexcept {
  constexpr const char* names[] = {"Table", "OpenFailed", "ContainerRejected", "DocumentError", "NotRead"};
  return nameIn<OutcomeCount>(names, outcome);
}

const char* nameOf(Rejection rejection) noexcept {
  constexpr const char* names[] = {"", "HeaderCheckFailed", "StreamFailed", "OutOfMemory", "TableTooLarge",
                                   "InternalFault"};
  return nameIn<RejectionCount>(names, rejection);
}

const char* nameOf(HeaderCheck check) noexcept {
  constexpr const char* names[] = {"Passed",
                                   "FirstMagic",
                                   "FirstVersion",
                                   "SecondMagic",
                                   "SecondVersion",
                                   "SecondBlockFirstValue",
                                   "SecondBlockSecondValue",
                                   "SecondBlockThirdValue",
                                   "ThirdMagic",
                                   "ThirdVersion",
                                   "FormatMagic",
                                   "SectionLength",
                                   "HeaderCutShort"};
  return nameIn<HeaderCheckCount>(names, check);
}

const char* nameOf(StreamFault fault) noexcept {
  constexpr const char* names[] = {"Corrupt",        "CutShort",         "LargerThanClaimed",
                                   "ChecksumFailed", "PresetDictionary", "ReadFailed"};
  return nameIn<StreamFaultCount>(names, fault);
}

const char* nameOf(DocumentFault fault) noexcept {
  constexpr const char* names[] = {"NoDeclaration", "WrongDeclaration", "ListNotFound", "ListCutOff",
                                   "UnexpectedTag", "EndTagMismatch",   "TokenTooLong", "TextCutOff",
                                   "MissingChild",  "MissingText"};
  return nameIn<DocumentFaultCount>(names, fault);
}

void joinValues(const Table& table, std::string& out) {
  std::size_t size = 0;
  for (const Object& o : table) {
    size += o.type.size() + o.posX.size() + o.posY.size() + o.orientation.size() + o.player.size() + o.name.size() +
            FieldCount;  // a NUL after each
  }
  out.reserve(size);
  for (const Object& o : table) {
    for (std::string_view value : {o.type, o.posX, o.posY, o.orientation, o.player, o.name}) {
      out.append(value);
      out.push_back('\0');
    }
  }
}

// The six values of each row of objtable_comparison_values.
void joinDifferences(const std::vector<Difference>& differences, objtable_comparison& out) {
  constexpr std::array<const char*, 3> kinds{"added", "removed", "changed"};
  constexpr std::array<const char*, FieldCount> fields{"type", "pos_x", "pos_y", "orientation", "player", "name"};
  const auto row = [&](const Difference& d, std::string_view field, std::string_view old, std::string_view now) {
    const std::string before = d.before ? std::to_string(*d.before) : "";
    const std::string after = d.after ? std::to_string(*d.after) : "";
    for (const std::string_view value : {std::string_view(kinds[static_cast<std::size_t>(d.kind)]),
                                         std::string_view(before), std::string_view(after), field, old, now}) {
      out.values.append(value);
      out.values.push_back('\0');
    }
    ++out.rows;
  };
  for (const Difference& d : differences) {
    if (d.kind != DifferenceKind::Changed) row(d, "", "", "");
    for (const FieldChange& change : d.fields) {
      row(d, fields[static_cast<std::size_t>(change.field)], change.oldValue, change.newValue);
    }
  }
}

}  // namespace

extern "C" {

objtable_reading* objtable_read(const unsigned char* bytes, size_t size) {
  std::unique_ptr<objtable_reading> reading;
  try {
    reading = std::make_unique<objtable_reading>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  reading->result =
      objtable::readBytes(std::string_view(reinterpret_cast<const char*>(bytes), bytes == nullptr ? 0 : size));
  try {
    reading->message = reading->result.message();
    joinValues(reading->result.table(), reading->values);
  } catch (const std::bad_alloc&) {
    reading->outOfMemory = true;
    reading->values.clear();
    reading->values.shrink_to_fit();
    reading->message.clear();
  }
  return reading.release();
}

// Taken back into its owner, which ends it.
void objtable_free(objtable_reading* reading) { std::unique_ptr<objtable_reading>{reading}; }

objtable_check* objtable_check_bytes(const unsigned char* bytes, size_t size) {
  try {
    auto check = std::make_unique<objtable_check>();
    const CheckResult result = checkBytes(
        std::as_bytes(std::span(reinterpret_cast<const char*>(bytes), bytes == nullptr ? 0 : size)));
    if (result) check->findings = result.findings();
    return check.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void objtable_check_free(objtable_check* check) { std::unique_ptr<objtable_check>{check}; }

size_t objtable_finding_count(const objtable_check* c) { return c->findings.size(); }

const char* objtable_finding_severity(const objtable_check* c, size_t i) {
  return c->findings[i].severity == Severity::Error ? "error" : "warning";
}

const char* objtable_finding_kind(const objtable_check* c, size_t i) {
  return findingKindName(c->findings[i].kind).data();  // the names are string literals
}

const char* objtable_finding_message(const objtable_check* c, size_t i) { return c->findings[i].message.c_str(); }

double objtable_finding_line(const objtable_check* c, size_t i) { return static_cast<double>(c->findings[i].line); }

double objtable_finding_column(const objtable_check* c, size_t i) {
  return static_cast<double>(c->findings[i].column);
}

double objtable_finding_object(const objtable_check* c, size_t i) {
  const auto object = c->findings[i].object;
  return object ? static_cast<double>(*object) : -1;
}

const char* objtable_outcome(const objtable_reading* r) {
  return r->outOfMemory ? nameOf(Outcome::ContainerRejected) : nameOf(r->result.outcome());
}

const char* objtable_rejection(const objtable_reading* r) {
  if (r->outOfMemory) return nameOf(Rejection::OutOfMemory);
  return r->result.outcome() == Outcome::ContainerRejected ? nameOf(r->result.rejection()) : "";
}

const char* objtable_detail(const objtable_reading* r) {
  if (r->outOfMemory) return "";
  if (const auto check = r->result.headerCheck()) return nameOf(*check);
  if (const auto fault = r->result.streamFault()) return nameOf(*fault);
  return "";
}

const char* objtable_fault(const objtable_reading* r) {
  if (r->outOfMemory) return "";
  const auto fault = r->result.documentFault();
  return fault ? nameOf(*fault) : "";
}

double objtable_offset(const objtable_reading* r) {
  if (r->outOfMemory) return 0;
  return static_cast<double>(r->result.documentOffset().value_or(0));
}

double objtable_line(const objtable_reading* r) {
  if (r->outOfMemory) return 0;
  return static_cast<double>(r->result.documentLine().value_or(0));
}

double objtable_column(const objtable_reading* r) {
  if (r->outOfMemory) return 0;
  return static_cast<double>(r->result.documentColumn().value_or(0));
}

double objtable_object(const objtable_reading* r) {
  if (r->outOfMemory || !r->result.documentObject()) return -1;
  return static_cast<double>(*r->result.documentObject());
}

const char* objtable_message(const objtable_reading* r) {
  return r->outOfMemory ? "container rejected: out of memory" : r->message.c_str();
}

size_t objtable_row_count(const objtable_reading* r) { return r->outOfMemory ? 0 : r->result.table().size(); }

const unsigned char* objtable_values(const objtable_reading* r) {
  return reinterpret_cast<const unsigned char*>(r->values.data());
}

size_t objtable_values_size(const objtable_reading* r) { return r->values.size(); }

objtable_comparison* objtable_compare(const objtable_reading* before, const objtable_reading* after) {
  try {
    auto comparison = std::make_unique<objtable_comparison>();
    joinDifferences(objtable::compare(before->result.table(), after->result.table()), *comparison);
    return comparison.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void objtable_comparison_free(objtable_comparison* comparison) { std::unique_ptr<objtable_comparison>{comparison}; }

size_t objtable_comparison_row_count(const objtable_comparison* c) { return c->rows; }

const unsigned char* objtable_comparison_values(const objtable_comparison* c) {
  return reinterpret_cast<const unsigned char*>(c->values.data());
}

size_t objtable_comparison_values_size(const objtable_comparison* c) { return c->values.size(); }

const char* objtable_library_version(void) { return objtable::version(); }

const char* objtable_zlib_version(void) { return zlibVersion(); }
}
