// The worker's side of the page's editor: each file's bytes kept as read,
// the writer's source opened from them when a change is first checked, each
// value checked and escaped by the writer, and "Save map": the changes as
// one Edit, the new container made by the writer (the bytes rewriteBytes
// makes). Needs the module's loader.
(function (scope) {
  "use strict";

  const utf8 = new TextEncoder();

  function writerOf(module) {
    const text = (pointer) => module.UTF8ToString(pointer);
    // fn(pointer, size) with `bytes` (a Uint8Array or a string as UTF-8)
    // copied into the module's memory for the call.
    function withBytes(bytes, fn) {
      const data = typeof bytes === "string" ? utf8.encode(bytes) : bytes;
      const at = module._malloc(Math.max(data.length, 1));
      if (!at) throw new Error("out of memory");
      try {
        module.HEAPU8.set(data, at);
        return fn(at, data.length);
      } finally {
        module._free(at);
      }
    }
    const sources = new Map(); // file id: {bytes, source (the module's, once opened)}

    function sourceOf(file) {
      const held = sources.get(file);
      if (!held) throw new Error("no such file");
      if (!held.source) {
        held.source = withBytes(held.bytes, (at, size) => module._objtable_source_open(at, size));
        if (!held.source) throw new Error("out of memory");
      }
      return held.source;
    }

    function close(file) {
      const held = sources.get(file);
      if (held && held.source) module._objtable_source_free(held.source);
      sources.delete(file);
    }

    return {
      keep(file, bytes) { close(file); sources.set(file, { bytes, source: 0 }); },
      open(file) { sourceOf(file); },
      close,
      // Plain text as the writer writes it, and why it would refuse that as
      // `field` of source object `object` ("" when it would not).
      check(file, object, field, typed) {
        const source = sourceOf(file);
        const escapedAt = withBytes(typed, (at, size) => module._objtable_escape(at, size));
        if (!escapedAt) throw new Error("out of memory");
        const value = text(escapedAt);
        module._objtable_text_free(escapedAt);
        const reason = withBytes(value, (at, size) => text(module._objtable_value_refusal(source, object, field, at, size)));
        return { value, reason };
      },
      // changes: {sets: [[object, field, value]], removes: [object],
      // inserts: [[before, like, [[field, value]]]]}. Gives {bytes} (the new
      // container) or {reason}.
      save(file, changes) {
        const source = sourceOf(file);
        const edit = module._objtable_edit_new();
        if (!edit) throw new Error("out of memory");
        let written = 0;
        try {
          const ok = (status) => { if (!status) throw new Error("out of memory"); };
          for (const [object, field, value] of changes.sets) {
            withBytes(value, (at, size) => ok(module._objtable_edit_set(edit, object, field, at, size)));
          }
          for (const object of changes.removes) ok(module._objtable_edit_remove(edit, object));
          for (const [before, like, values] of changes.inserts) {
            for (const [field, value] of values) withBytes(value, (at, size) => ok(module._objtable_edit_value(edit, field, at, size)));
            ok(module._objtable_edit_insert(edit, before, like));
          }
          written = module._objtable_rewrite(source, edit, 6);
          if (!written) throw new Error("out of memory");
          if (!module._objtable_written_ok(written)) return { reason: text(module._objtable_written_message(written)) };
          const at = module._objtable_written_bytes(written);
          return { bytes: module.HEAPU8.slice(at, at + module._objtable_written_size(written)) };
        } finally {
          if (written) module._objtable_written_free(written);
          module._objtable_edit_free(edit);
        }
      },
    };
  }

  // One editing request of the page, {edit: "check" | "save" | "open" |
  // "close", file, ...}: answered with the request's id, but for "open" (the
  // source made ready for the changes to come) and "close" (a file the page
  // no longer edits: a saved file's reading took its place).
  function answer(writer, message) {
    const { id, edit, file } = message;
    if (edit === "close") {
      writer.close(file);
      return;
    }
    if (edit === "open") {
      try { writer.open(file); } catch { /* the next check or save says why */ }
      return;
    }
    try {
      if (edit === "check") {
        postMessage({ id, ...writer.check(file, message.object, message.field, message.text) });
        return;
      }
      const started = performance.now();
      const saved = writer.save(file, message.changes);
      if (!saved.bytes) {
        postMessage({ id, reason: saved.reason });
        return;
      }
      postMessage({ id, bytes: saved.bytes, timing: { rewrite: performance.now() - started } }, [saved.bytes.buffer]);
    } catch (error) {
      postMessage({ id, reason: `not written: ${error && error.message}` });
    }
  }

  scope.ObjtableEditing = { writerOf, answer };
})(typeof self !== "undefined" ? self : this);
