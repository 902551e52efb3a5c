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
    return {
      module,  // for the writer's side (editing_wasm.js), in the same memory
      libraryVersion: text(module._objtable_library_version()),
      zlibVersion: text(module._objtable_zlib_version()),
      // bytes: a Uint8Array holding one whole container file.
      read(bytes) {
        const input = module._malloc(Math.max(bytes.length, 1));
        if (!input) return outOfMemory();
        module.HEAPU8.set(bytes, input);
        const reading = module._objtable_read(input, bytes.length);
        module._free(input);
        if (!reading) return outOfMemory();
        const result = {};
        for (const name of Names) result[name] = text(module["_objtable_" + name](reading));
        result.offset = module._objtable_offset(reading);
        result.line = module._objtable_line(reading);
        result.column = module._objtable_column(reading);
        result.object = module._objtable_object(reading);
        result.count = module._objtable_row_count(reading);
        const values = module._objtable_values(reading);
        result.values = module.HEAPU8.slice(values, values + module._objtable_values_size(reading));
        module._objtable_free(reading);
        return result;
      },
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
      // memory ran out.
      compare(beforeBytes, afterBytes) {
        const readings = [];
        try {
          for (const bytes of [beforeBytes, afterBytes]) {
            const input = module._malloc(Math.max(bytes.length, 1));
            if (!input) return null;
            module.HEAPU8.set(bytes, input);
            readings.push(module._objtable_read(input, bytes.length));
            module._free(input);
            if (!readings[readings.length - 1]) return null;
          }
          const comparison = module._objtable_compare(readings[0], readings[1]);
          if (!comparison) return null;
          const values = module._objtable_comparison_values(comparison);
          const result = {
            count: module._objtable_comparison_row_count(comparison),
            values: module.HEAPU8.slice(values, values + module._objtable_comparison_values_size(comparison)),
          };
          module._objtable_comparison_free(comparison);
          return result;
        } finally {
          for (const reading of readings) if (reading) module._objtable_free(reading);
        }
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
