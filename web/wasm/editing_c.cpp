// The C interface over the writer: EditSource, CheckedEdit's value check,
// Edit and the rewrite's WriteResult.
#include "editing_c.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "objtable/objtable.h"

// The checker is built only when the source reads ok. objtable_source_ok reports whether it
// exists, and value refusals need it.
struct objtable_source {
  explicit objtable_source(std::span<const std::byte> container) : source(container) {
    if (source.ok()) checker.emplace(source);
  }
  objtable::EditSource source;
  std::optional<objtable::CheckedEdit> checker;  // knows which Names a later run would shift into
};

struct objtable_edit {
  objtable::Edit edit;
  // Filled by objtable_edit_value, then consumed and cleared by objtable_edit_insert.
  std::vector<std::pair<objtable::Field, std::string>> values;  // the next insertion's
};

// message is set only when the rewrite failed. It stays empty on success, so
// objtable_written_message then gives "".
struct objtable_written {
  objtable::WriteResult result;
  std::string message;
};

namespace {

// Null bytes give an empty view whatever the size, so null with a nonzero size is read as no
// bytes.
std::string_view viewOf(const unsigned char* bytes, size_t size) {
  return {reinterpret_cast<const char*>(bytes), bytes == nullptr ? 0 : size};
}

// Rejects negative and too-large field numbers before the cast to objtable::Field.
bool fieldIn(int field) { return field >= 0 && static_cast<std::size_t>(field) < objtable::FieldCount; }

// 1 when `change` ran, 0 when memory ran out.
template <typename Change>
int attempt(Change&& change) {
  // Only bad_alloc is caught; any other exception from change propagates to the caller.
  try {
    change();
    return 1;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace

extern "C" {

objtable_source* objtable_source_open(const unsigned char* bytes, size_t size) {
  try {
    // The same null rule as viewOf: null bytes open an empty container.
    return std::make_unique<objtable_source>(std::as_bytes(std::span(bytes, bytes == nullptr ? 0 : size))).release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void objtable_source_free(objtable_source* source) { std::unique_ptr<objtable_source>{source}; }

int objtable_source_ok(const objtable_source* source) { return source->checker ? 1 : 0; }

size_t objtable_source_objects(const objtable_source* source) { return source->source.objects(); }

const char* objtable_value_refusal(const objtable_source* source, size_t object, int field, const unsigned char* bytes,
                                   size_t size) {
  // One message covers both a source without a checker and an invalid field number.
  if (!source->checker || !fieldIn(field)) return "the source does not read whole";
  const auto why = source->checker->valueRefusalAt(object, static_cast<objtable::Field>(field), viewOf(bytes, size));
  // An empty string means the value is accepted; any other text is the refusal's description.
  return why ? objtable::describe(*why).data() : "";  // the descriptions are string literals
}

char* objtable_escape(const unsigned char* text, size_t size) {
  try {
    const std::string escaped = objtable::escapeText(viewOf(text, size));
    // The buffer is one byte longer so the copy includes the terminating NUL. The caller releases
    // it with objtable_text_free, which matches the char[] allocation.
    auto out = std::make_unique<char[]>(escaped.size() + 1);
    std::memcpy(out.get(), escaped.c_str(), escaped.size() + 1);
    return out.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void objtable_text_free(char* text) { std::unique_ptr<char[]>{text}; }

objtable_edit* objtable_edit_new(void) {
  try {
    return std::make_unique<objtable_edit>().release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void objtable_edit_free(objtable_edit* edit) { std::unique_ptr<objtable_edit>{edit}; }

int objtable_edit_set(objtable_edit* edit, size_t object, int field, const unsigned char* bytes, size_t size) {
  // 0 means either an invalid field or memory running out; the caller cannot tell which.
  if (!fieldIn(field)) return 0;
  return attempt([&] { edit->edit.set(object, static_cast<objtable::Field>(field), viewOf(bytes, size)); });
}

int objtable_edit_remove(objtable_edit* edit, size_t object) {
  return attempt([&] { edit->edit.remove(object); });
}

int objtable_edit_value(objtable_edit* edit, int field, const unsigned char* bytes, size_t size) {
  if (!fieldIn(field)) return 0;
  return attempt([&] { edit->values.emplace_back(static_cast<objtable::Field>(field), viewOf(bytes, size)); });
}

int objtable_edit_insert(objtable_edit* edit, size_t before, size_t like) {
  return attempt([&] {
    // The views point into edit->values, which is cleared only after insert returns. If insert
    // throws, the collected values stay for another attempt.
    std::vector<std::pair<objtable::Field, std::string_view>> values;
    values.reserve(edit->values.size());
    for (const auto& [field, text] : edit->values) values.emplace_back(field, text);
    edit->edit.insert(before, like, values);
    edit->values.clear();
  });
}

objtable_written* objtable_rewrite(const objtable_source* source, const objtable_edit* edit, int level) {
  try {
    auto written = std::make_unique<objtable_written>();
    // level goes straight into WriteOptions. A failed rewrite still returns an object whose
    // message says why.
    written->result = source->source.rewrite(edit->edit, objtable::WriteOptions{level});
    if (!written->result) written->message = written->result.message();
    return written.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void objtable_written_free(objtable_written* written) { std::unique_ptr<objtable_written>{written}; }

int objtable_written_ok(const objtable_written* written) { return written->result.ok() ? 1 : 0; }

// The pointer stays valid only while the objtable_written object lives.
const unsigned char* objtable_written_bytes(const objtable_written* written) {
  return reinterpret_cast<const unsigned char*>(written->result.bytes().data());
}

size_t objtable_written_size(const objtable_written* written) { return written->result.bytes().size(); }

const char* objtable_written_message(const objtable_written* written) { return written->message.c_str(); }
}
