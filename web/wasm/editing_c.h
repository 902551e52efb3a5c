// The C interface of the WebAssembly module's writer: a source container
// held inflated (objtable::EditSource), the check of one value against it,
// a list of changes (objtable::Edit) and the new container that list makes
// (the bytes rewriteBytes gives), or the writer's reason for refusing it.
// Plain C types, so that JavaScript calls it directly.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct objtable_source objtable_source;
typedef struct objtable_edit objtable_edit;
typedef struct objtable_written objtable_written;

// The container's `size` bytes at `bytes`, inflated and held (the caller
// keeps its bytes). Null when memory ran out; a source that does not read
// whole is kept, and objtable_source_ok says so.
objtable_source* objtable_source_open(const unsigned char* bytes, size_t size);
void objtable_source_free(objtable_source* source);
int objtable_source_ok(const objtable_source* source);
size_t objtable_source_objects(const objtable_source* source);

// Why `size` bytes at `bytes` would be refused as `field` (0 Type to 5 Name)
// of source object `object` (for an inserted copy, the object copied), as
// the writer says it ("the value holds '<'"); "" when they would read back.
const char* objtable_value_refusal(const objtable_source* source, size_t object, int field, const unsigned char* bytes,
                                   size_t size);

// Plain text as document text (objtable::escapeText), NUL-ended, in a
// buffer the caller frees with objtable_text_free; null when memory ran out.
char* objtable_escape(const unsigned char* text, size_t size);
void objtable_text_free(char* text);

// A list of changes, by source index, applied in the order made.
objtable_edit* objtable_edit_new(void);
void objtable_edit_free(objtable_edit* edit);
// Each 0 when memory ran out, else 1.
int objtable_edit_set(objtable_edit* edit, size_t object, int field, const unsigned char* bytes, size_t size);
int objtable_edit_remove(objtable_edit* edit, size_t object);
// A value of the next insertion (a copy of its `like` with these replaced).
int objtable_edit_value(objtable_edit* edit, int field, const unsigned char* bytes, size_t size);
// The insertion before source object `before`, with the values given since
// the last insertion.
int objtable_edit_insert(objtable_edit* edit, size_t before, size_t like);

// The new container, deflated at zlib's `level`; null when memory ran out.
objtable_written* objtable_rewrite(const objtable_source* source, const objtable_edit* edit, int level);
void objtable_written_free(objtable_written* written);
int objtable_written_ok(const objtable_written* written);
const unsigned char* objtable_written_bytes(const objtable_written* written);
size_t objtable_written_size(const objtable_written* written);
// Why it was not written ("refused: object 3, Name: ..."), "" when it was.
const char* objtable_written_message(const objtable_written* written);

#ifdef __cplusplus
}
#endif
