// The thin JavaScript side of the WebAssembly module: copies a file's bytes
// in, calls the C interface, copies the reading out as a plain object.
// Runs in a page, a worker or node; no dependency.
(function (scope) {
  "use strict";

  const Names = ["outcome", "rejection", "detail", "fault", "message"];

  function readerOf(module) {
    const text = (pointer) => module.UTF8ToString(pointer);
    // A new object each time: the worker moves a reading's buffer away.
    const outOfMemory = () => ({
      outcome: "ContainerRejected", rejection: "OutOfMemory", detail: "", fault: "", offset: 0, line: 0, column: 0, object: -1,
      message: "container rejected: out of memory", count: 0, values: new Uint8Array(0),
    });
    // A reading of one container kept in the module (0 when memory ran
    // out), for resultOf and objtable_compare; objtable_free ends it.
    // read: the C interface's objtable_read, or one of its readings for
    // the view.
    const readingOf = (bytes, read = module._objtable_read) => {
      const input = module._malloc(Math.max(bytes.length, 1));
      if (!input) return 0;
      module.HEAPU8.set(bytes, input);
      const reading = read(input, bytes.length);
      module._free(input);
      return reading;
    };
    // A reading whose values are handed to onPiece(piece, rows) as they
    // are read (objtable_read_in_pieces), each piece a copy.
    const readingInPieces = (bytes, onPiece) => {
      module.onValues = (at, size, rows) => onPiece(module.HEAPU8.slice(at, at + size), rows);
      try {
        return readingOf(bytes, module._objtable_read_in_pieces);
      } finally {
        module.onValues = null;
      }
    };
    // A reading of rows read elsewhere ({count, values} of read()), for
    // objtable_compare; 0 when memory ran out.
    const rowsIn = ({ count, values }) => {
      const input = module._malloc(Math.max(values.length, 1));
      if (!input) return 0;
      module.HEAPU8.set(values, input);
      const reading = module._objtable_reading_of_values(input, values.length, count);
      module._free(input);
      return reading;
    };
    // What a reading holds, as a plain object.
    const resultOf = (reading) => {
      const result = {};
      for (const name of Names) result[name] = text(module["_objtable_" + name](reading));
      result.offset = module._objtable_offset(reading);
      result.line = module._objtable_line(reading);
      result.column = module._objtable_column(reading);
      result.object = module._objtable_object(reading);
      result.count = module._objtable_row_count(reading);
      result.values = new Uint8Array(module._objtable_values_size(reading));
      for (let i = 0, at = 0, n = module._objtable_value_piece_count(reading); i < n; i++) {
        const piece = module._objtable_value_piece(reading, i);
        const size = module._objtable_value_piece_size(reading, i);
        result.values.set(module.HEAPU8.subarray(piece, piece + size), at);
        at += size;
      }
      return result;
    };
    // Copies of a reading's columns out of the module's memory.
    const copy = (View, pointer, length) => new View(module.HEAPU8.buffer, pointer, length).slice();
    const partsOf = (reading, count) => ({
      starts: copy(Uint32Array, module._objtable_starts(reading), count * 6 + 1),
      x: copy(Float64Array, module._objtable_numbers(reading, 0), count),
      y: copy(Float64Array, module._objtable_numbers(reading, 1), count),
      angle: copy(Float64Array, module._objtable_numbers(reading, 2), count),
      type: copy(Int32Array, module._objtable_types(reading), count),
      player: copy(Int32Array, module._objtable_players(reading), count),
      typeFirsts: copy(Uint32Array, module._objtable_type_firsts(reading), module._objtable_type_count(reading)),
      playerFirsts: copy(Uint32Array, module._objtable_player_firsts(reading), module._objtable_player_count(reading)),
      unparsed: copy(Uint32Array, module._objtable_unparsed(reading), module._objtable_unparsed_count(reading)),
    });
    // Typed arrays that grow as they are added to; `view` holds what was.
    class Growing {
      constructor(View, capacity) {
        this.array = new View(capacity);
        this.length = 0;
      }
      add(from) {
        if (this.length + from.length > this.array.length) {
          const grown = new this.array.constructor(Math.max(2 * this.array.length, this.length + from.length));
          grown.set(this.array.subarray(0, this.length));
          this.array = grown;
        }
        this.array.set(from, this.length);
        this.length += from.length;
      }
      get view() { return this.array.subarray(0, this.length); }
    }
    // The view's columns of values read by another module, made as their
    // pieces come: add(piece, rows) each in order (false when memory ran
    // out: the maker is then done), then done(), which gives {values, count,
    // parts} as read() does for the view, or null when memory ran out.
    // Each piece's columns are copied out as it is added, so that done()
    // has little left to do and the module holds one piece's.
    const columnMaker = () => {
      let maker = module._objtable_columns_begin();
      const RowsAtFirst = 1 << 12;  // a small file's columns hold little room past their end
      const values = new Growing(Uint8Array, 64 * RowsAtFirst);
      const parts = {
        starts: new Growing(Uint32Array, 6 * RowsAtFirst + 1), x: new Growing(Float64Array, RowsAtFirst),
        y: new Growing(Float64Array, RowsAtFirst), angle: new Growing(Float64Array, RowsAtFirst),
        type: new Growing(Int32Array, RowsAtFirst), player: new Growing(Int32Array, RowsAtFirst),
        typeFirsts: new Growing(Uint32Array, 64), playerFirsts: new Growing(Uint32Array, 64),
        unparsed: new Growing(Uint32Array, 64),
      };
      const end = () => {
        if (maker) module._objtable_free(maker);
        maker = 0;
      };
      const inModule = (View, pointer, length) => new View(module.HEAPU8.buffer, pointer, length);
      return {
        add(piece, rows) {
          if (!maker) return false;
          const input = module._malloc(Math.max(piece.length, 1));
          let added = 0;
          if (input) {
            module.HEAPU8.set(piece, input);
            added = module._objtable_columns_add(maker, input, piece.length, rows);
            module._free(input);
          }
          if (!added) {
            end();
            return false;
          }
          values.add(piece);
          parts.starts.add(inModule(Uint32Array, module._objtable_starts(maker), 6 * rows));
          for (const [name, field] of [["x", 0], ["y", 1], ["angle", 2]]) {
            parts[name].add(inModule(Float64Array, module._objtable_numbers(maker, field), rows));
          }
          parts.type.add(inModule(Int32Array, module._objtable_types(maker), rows));
          parts.player.add(inModule(Int32Array, module._objtable_players(maker), rows));
          parts.typeFirsts.add(inModule(Uint32Array, module._objtable_type_firsts(maker), module._objtable_type_count(maker)));
          parts.playerFirsts.add(inModule(Uint32Array, module._objtable_player_firsts(maker), module._objtable_player_count(maker)));
          parts.unparsed.add(inModule(Uint32Array, module._objtable_unparsed(maker), module._objtable_unparsed_count(maker)));
          module._objtable_columns_clear(maker);
          return true;
        },
        done() {
          if (!maker) return null;
          const count = module._objtable_row_count(maker);
          end();
          parts.starts.add([values.length]);
          const made = {};
          for (const name in parts) made[name] = parts[name].view;
          return { values: values.view, count, parts: made };
        },
      };
    };
    return {
      module,  // for the writer's side (editing_wasm.js), in the same memory
      libraryVersion: text(module._objtable_library_version()),
      zlibVersion: text(module._objtable_zlib_version()),
      // bytes: a Uint8Array holding one whole container file. forView: the
      // view's columns made in the module too, as `parts` (columns.js's
      // columnsOfParts takes them with the values).
      read(bytes, forView = false) {
        const reading = readingOf(bytes, forView ? module._objtable_read_for_view : module._objtable_read);
        if (!reading) return outOfMemory();
        const result = resultOf(reading);
        if (forView && result.outcome === "Table") result.parts = partsOf(reading, result.count);
        module._objtable_free(reading);
        return result;
      },
      // read(bytes, false), the values handed to onPiece(piece, rows) as
      // they are read (each piece a Uint8Array of its own, for a column
      // maker, possibly another module's), not kept: the reading's `values`
      // are empty. Pieces came before a stream fault too: its rows, as
      // read()'s, do not count.
      readInPieces(bytes, onPiece) {
        const reading = readingInPieces(bytes, onPiece);
        if (!reading) return outOfMemory();
        const result = resultOf(reading);
        module._objtable_free(reading);
        return result;
      },
      columnMaker,
      // The check of the same bytes: [{severity, kind, message, line,
      // column, object}] in document order (object -1: none); [] when the
      // container does not inflate or memory runs out.
      check(bytes) {
        const input = module._malloc(Math.max(bytes.length, 1));
        if (!input) return [];
        module.HEAPU8.set(bytes, input);
        const check = module._objtable_check_bytes(input, bytes.length);
        module._free(input);
        if (!check) return [];
        const findings = [];
        for (let i = 0, n = module._objtable_finding_count(check); i < n; ++i) {
          findings.push({
            severity: text(module._objtable_finding_severity(check, i)),
            kind: text(module._objtable_finding_kind(check, i)),
            message: text(module._objtable_finding_message(check, i)),
            line: module._objtable_finding_line(check, i),
            column: module._objtable_finding_column(check, i),
            object: module._objtable_finding_object(check, i),
          });
        }
        module._objtable_check_free(check);
        return findings;
      },
      // What changed between two containers' rows (the library's compare):
      // {count, values}, `count` rows of six NUL-ended values as rowsOf
      // takes them (kind, before, after, field, old, new), or null when
      // memory ran out. The earlier file read as a page's second worker
      // reads it, its rows then taken in as the comparison's worker takes
      // them.
      async compare(beforeBytes, afterBytes) {
        const both = await this.compareWith(this.read(beforeBytes), afterBytes);
        return both && both.differences;
      },
      // The same, the earlier file read elsewhere (by another worker, at
      // the same time): `earlier` (or a promise of it) its reading as
      // read() gives it, or null when it could not be read (no differences
      // then). Resolves to {after, differences}, the later file's reading
      // as read() gives it and the differences (the rows compared whatever
      // the outcomes, as objtable_compare does), or to null when memory ran
      // out. The later file is read first, and its reading handed to
      // `onAfter` at once, so that work on it can go on while the earlier
      // file's rows come.
      async compareWith(earlier, afterBytes, onAfter = null) {
        const readings = [0, 0];
        try {
          if (!(readings[1] = readingOf(afterBytes))) return null;
          const after = resultOf(readings[1]);
          if (onAfter) onAfter(after);
          const before = await earlier;
          if (!before) return { after, differences: null };
          if (!(readings[0] = rowsIn(before))) return null;
          const comparison = module._objtable_compare(readings[0], readings[1]);
          if (!comparison) return null;
          const at = module._objtable_comparison_values(comparison);
          const differences = {
            count: module._objtable_comparison_row_count(comparison),
            values: module.HEAPU8.slice(at, at + module._objtable_comparison_values_size(comparison)),
          };
          module._objtable_comparison_free(comparison);
          return { after, differences };
        } finally {
          for (const reading of readings) if (reading) module._objtable_free(reading);
        }
      },
      // A container's whole document, held in the module until close():
      // {message ("" when it inflated), lineCount, objectLines (two per
      // object: the 0-based first and last line of its element), lines(first,
      // count, longest)}, or null when memory ran out. lines() gives the text
      // of lines first, first + 1, ... (a CR before the line feed dropped),
      // each cut to its first `longest` bytes (a cut line ends in "…").
      openDocument(bytes) {
        const input = module._malloc(Math.max(bytes.length, 1));
        if (!input) return null;
        module.HEAPU8.set(bytes, input);
        let handle = module._objtable_document_read(input, bytes.length);
        module._free(input);
        if (!handle) return null;
        const objects = module._objtable_document_object_count(handle);
        const at = module._objtable_document_object_lines(handle);
        const size = module._objtable_document_size(handle);
        const decoder = new TextDecoder();
        return {
          message: text(module._objtable_document_message(handle)),
          lineCount: module._objtable_document_line_count(handle),
          objectLines: new Uint32Array(module.HEAPU8.slice(at, at + 8 * objects).buffer),
          lines(first, count, longest) {
            const lines = [];
            const textAt = module._objtable_document_text(handle);
            const heap = module.HEAPU8;  // taken again each time: growing the memory replaces it
            let start = module._objtable_document_line_start(handle, first);
            for (let k = 0; k < count && first + k < this.lineCount; k++) {
              const found = heap.subarray(textAt + start, textAt + size).indexOf(10);
              const end = found < 0 ? size : start + found;
              const stop = end > start && heap[textAt + end - 1] === 13 ? end - 1 : end;
              lines.push(stop - start > longest
                ? decoder.decode(heap.subarray(textAt + start, textAt + start + longest)) + "…"
                : decoder.decode(heap.subarray(textAt + start, textAt + stop)));
              start = end + 1;
            }
            return lines;
          },
          close() {
            if (handle) module._objtable_document_free(handle);
            handle = 0;
          },
        };
      },
    };
  }

  // The rows of a reading: `count` rows of six strings from the joined,
  // NUL-ended values. Invalid UTF-8 becomes U+FFFD, value by value, as a
  // NUL ends any unfinished sequence.
  function rowsOf(values, count) {
    const all = new TextDecoder().decode(values).split("\0");
    const rows = new Array(count);
    for (let i = 0; i < count; ++i) rows[i] = all.slice(6 * i, 6 * i + 6);
    return rows;
  }

  // The short class the view shows for a failure.
  function errorClassOf(result) {
    if (result.outcome === "DocumentError") return "DocumentError";
    if (result.outcome === "ContainerRejected") return "ContainerError";
    return result.outcome === "OpenFailed" ? "OpenError" : "";
  }

  const api = {
    // factory: the module's ObjtableModule; resolves to a reader.
    create(factory) { return factory().then(readerOf); },
    rowsOf,
    errorClassOf,
  };
  if (typeof module === "object" && module.exports) module.exports = api;
  else scope.ObjtableWasm = api;
})(typeof self !== "undefined" ? self : this);
