// The C interface of the page's document view: a container's whole document
// (objtable::readDocumentBytes) held in the module, its lines found on
// demand, and where each object's element lies as lines, so that a page
// can show any part of a large map's document without copying it whole.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct objtable_document objtable_document;

// The document of `size` bytes at `bytes` (the caller keeps them). Null only
// when memory ran out; a container that does not inflate is a document of
// no bytes whose message says why.
objtable_document* objtable_document_read(const unsigned char* bytes, size_t size);
void objtable_document_free(objtable_document* document);

// "" when the payload inflated whole, else the library's one-line message.
const char* objtable_document_message(const objtable_document* document);
const unsigned char* objtable_document_text(const objtable_document* document);
size_t objtable_document_size(const objtable_document* document);
// Lines end at line feeds, as the check counts them: a document of N line
// feeds has N + 1 lines (an empty document one).
size_t objtable_document_line_count(const objtable_document* document);
// Where line `line` (0-based) begins, a byte offset in the text; the size
// for a line past the last.
double objtable_document_line_start(const objtable_document* document, size_t line);
// Per object, in table order, two numbers: the 0-based lines of its
// element's '<' and of its end tag's '>'. None when the reader does not
// read the document whole (it has no table to point into).
size_t objtable_document_object_count(const objtable_document* document);
const uint32_t* objtable_document_object_lines(const objtable_document* document);

#ifdef __cplusplus
}
#endif
