// The C interface of the WebAssembly module: read the bytes of one
// container into a reading, ask it what happened, free it. Everything is
// plain C types so that JavaScript can call it directly.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct objtable_reading objtable_reading;

// Reads `size` bytes at `bytes` (the caller keeps them). Never fails:
// memory running out is a reading with the OutOfMemory reason. Null only
// when not even the reading itself could be made.
objtable_reading* objtable_read(const unsigned char* bytes, size_t size);
void objtable_free(objtable_reading* reading);

// "Table", "OpenFailed", "ContainerRejected" or "DocumentError".
const char* objtable_outcome(const objtable_reading* reading);
// The reason's enumerator names, "" where there is none: the rejection
// ("HeaderCheckFailed", "StreamFailed", "OutOfMemory", "TableTooLarge",
// "InternalFault"), the header check
// or stream fault behind it, the document fault.
const char* objtable_rejection(const objtable_reading* reading);
const char* objtable_detail(const objtable_reading* reading);
const char* objtable_fault(const objtable_reading* reading);
// The document offset where reading stopped (DocumentError), as a double
// so that JavaScript reads it whole; exact up to 2^53.
double objtable_offset(const objtable_reading* reading);
// The same place's line and column (1-based; 0 for no document error), and
// the index of the object being read (-1 for none: before the list).
double objtable_line(const objtable_reading* reading);
double objtable_column(const objtable_reading* reading);
double objtable_object(const objtable_reading* reading);
// The library's one-line message.
const char* objtable_message(const objtable_reading* reading);

// The rows read: `objtable_row_count` objects, their six values each in
// document order, every value followed by a NUL (a value never holds one):
// `objtable_values_size` bytes in all, in pieces that follow one another
// (a reading for the view leaves its values where it wrote them, rather
// than copy some 50 MB into one block that the caller copies out again).
size_t objtable_row_count(const objtable_reading* reading);
size_t objtable_values_size(const objtable_reading* reading);
size_t objtable_value_piece_count(const objtable_reading* reading);
const unsigned char* objtable_value_piece(const objtable_reading* reading, size_t piece);
size_t objtable_value_piece_size(const objtable_reading* reading, size_t piece);

// objtable_read, with the view's columns made from each row as it is read
// (the reading keeps no table: objtable_compare takes readings of
// objtable_read): where value k (six a row, in document order) starts in the values
// (count * 6 + 1 offsets, the last one past the end); PosX, PosY and
// Orientation (`field` 0, 1, 2) as numbers where they are plain decimals of
// at most 15 digits, NaN elsewhere, the `objtable_unparsed` value indices
// listing those left to the page's own rule; each row's type and player
// numbered by their bytes in order of first appearance, with the value
// index where each first appears.
objtable_reading* objtable_read_for_view(const unsigned char* bytes, size_t size);
const uint32_t* objtable_starts(const objtable_reading* reading);
const double* objtable_numbers(const objtable_reading* reading, int field);
const int32_t* objtable_types(const objtable_reading* reading);
const int32_t* objtable_players(const objtable_reading* reading);
size_t objtable_type_count(const objtable_reading* reading);
const uint32_t* objtable_type_firsts(const objtable_reading* reading);
size_t objtable_player_count(const objtable_reading* reading);
const uint32_t* objtable_player_firsts(const objtable_reading* reading);
size_t objtable_unparsed_count(const objtable_reading* reading);
const uint32_t* objtable_unparsed(const objtable_reading* reading);

// The view's columns made in two modules at once: one reads, handing out
// the values of its rows in pieces as it goes, while the other makes their
// columns as the pieces come.
// objtable_read_in_pieces: objtable_read, its rows' values (as above, each
// followed by a NUL) handed out as they are read, some thousands of rows
// at a time, each piece through the wrapper's Module.onValues(at, size,
// rows) (valid during that call only), the last before it returns. The
// reading then keeps no values: a reading that fails after some pieces
// (a stream fault) had none, as objtable_read's has no rows.
objtable_reading* objtable_read_in_pieces(const unsigned char* bytes, size_t size);
// objtable_columns_begin: a reading that holds no rows, whose columns (as
// objtable_read_for_view's, value indices and offsets counted from the
// first piece) are made from the pieces given to objtable_columns_add in
// order; 0 when memory ran out, 1 when `piece` (`size` bytes) held the
// values of `rows` rows exactly. Its columns' accessors give what was
// added since objtable_columns_clear (none for the starts' last offset:
// it is the size of all pieces); objtable_row_count counts every row.
objtable_reading* objtable_columns_begin(void);
int objtable_columns_add(objtable_reading* reading, const unsigned char* piece, size_t size, size_t rows);
void objtable_columns_clear(objtable_reading* reading);

// The check of one whole container file (objtable::checkBytes): its
// findings in document order, none when the container did not inflate (or
// memory ran out); null only when memory ran out at the start.
typedef struct objtable_check objtable_check;
objtable_check* objtable_check_bytes(const unsigned char* bytes, size_t size);
void objtable_check_free(objtable_check* check);
size_t objtable_finding_count(const objtable_check* check);
// Finding `index`: "error" or "warning", the kind's name, its message, its
// line and column, and its object (-1 for none).
const char* objtable_finding_severity(const objtable_check* check, size_t index);
const char* objtable_finding_kind(const objtable_check* check, size_t index);
const char* objtable_finding_message(const objtable_check* check, size_t index);
double objtable_finding_line(const objtable_check* check, size_t index);
double objtable_finding_column(const objtable_check* check, size_t index);
double objtable_finding_object(const objtable_check* check, size_t index);
// What changed between the rows of two readings (objtable::compare), as
// rows of six values, each followed by a NUL, as the Python module's frame
// has them: kind ("added", "removed" or "changed"), before and after (the
// objects' indices in decimal, "" where there is none), field ("type",
// "pos_x", "pos_y", "orientation", "player" or "name"; "" for an added or
// removed object), old and new value ("" likewise). One row per changed
// field, one per added or removed object. Null when memory ran out.
typedef struct objtable_comparison objtable_comparison;
objtable_comparison* objtable_compare(const objtable_reading* before, const objtable_reading* after);
// The rows of a reading made elsewhere (another instance of this module,
// so that two files are read at once): `count` rows of six NUL-ended
// values in `size` bytes, as a reading's pieces give them, copied into a
// reading of its own that only objtable_compare and objtable_free take.
// Null when memory ran out or the values do not hold `count` rows.
objtable_reading* objtable_reading_of_values(const unsigned char* values, size_t size, size_t count);
void objtable_comparison_free(objtable_comparison* comparison);
size_t objtable_comparison_row_count(const objtable_comparison* comparison);
const unsigned char* objtable_comparison_values(const objtable_comparison* comparison);
size_t objtable_comparison_values_size(const objtable_comparison* comparison);

// The library's version and the zlib version it was built with.
const char* objtable_library_version(void);
const char* objtable_zlib_version(void);

#ifdef __cplusplus
}
#endif
