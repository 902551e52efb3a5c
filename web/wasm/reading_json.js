// Under node: for each file named, one JSON line of what the WebAssembly
// module read, in the form web/wasm/reading_json.cpp prints natively.
// Usage: node reading_json.js MODULE.js FILE...
//        node reading_json.js MODULE.js --compare BEFORE AFTER [BEFORE AFTER]...
//        node reading_json.js MODULE.js --document FILE...
"use strict";
const fs = require("fs");
const path = require("path");
const wrapper = require("./objtable_wasm.js");

// Bytes outside printable ASCII, the quote and the backslash as \u00XX.
function quoted(bytes) {
  let out = "\"";
  for (const byte of bytes) {
    if (byte >= 0x20 && byte < 0x7f && byte !== 0x22 && byte !== 0x5c) out += String.fromCharCode(byte);
    else out += "\\u" + byte.toString(16).padStart(4, "0");
  }
  return out + "\"";
}
const text = (s) => quoted(Buffer.from(s, "utf8"));

async function main() {
  const [modulePath, ...files] = process.argv.slice(2);
  const reader = await wrapper.create(require(path.resolve(modulePath)));
  const lines = [];
  if (files[0] === "--compare") {
    for (let i = 1; i + 1 < files.length; i += 2) {
      const c = await reader.compare(fs.readFileSync(files[i]), fs.readFileSync(files[i + 1]));
      if (c === null) throw new Error("out of memory");
      lines.push(`{"before":${text(files[i])},"after":${text(files[i + 1])},"rows":${c.count},` +
        `"values":${quoted(c.values)}}\n`);
    }
    process.stdout.write(lines.join(""));
    return;
  }
  if (files[0] === "--document") {
    // The C interface called as the native program calls it.
    const module = await require(path.resolve(modulePath))();
    for (const file of files.slice(1)) {
      const bytes = fs.readFileSync(file);
      const input = module._malloc(Math.max(bytes.length, 1));
      module.HEAPU8.set(bytes, input);
      const d = module._objtable_document_read(input, bytes.length);
      module._free(input);
      if (!d) throw new Error("out of memory");
      const starts = [], objects = [];
      for (let line = 0; line < module._objtable_document_line_count(d); line++) starts.push(module._objtable_document_line_start(d, line));
      const at = module._objtable_document_object_lines(d) / 4;
      for (let k = 0; k < 2 * module._objtable_document_object_count(d); k++) objects.push(module.HEAPU32[at + k]);
      lines.push(`{"file":${text(file)},"message":${text(module.UTF8ToString(module._objtable_document_message(d)))},` +
        `"size":${module._objtable_document_size(d)},"starts":[${starts.join(",")}],"objects":[${objects.join(",")}]}\n`);
      module._objtable_document_free(d);
    }
    process.stdout.write(lines.join(""));
    return;
  }
  for (const file of files) {
    const r = reader.read(fs.readFileSync(file));
    lines.push(`{"file":${text(file)},"outcome":${text(r.outcome)},"rejection":${text(r.rejection)},` +
      `"detail":${text(r.detail)},"fault":${text(r.fault)},"offset":${r.offset},` +
      `"line":${r.line},"column":${r.column},"object":${r.object},"message":${text(r.message)},` +
      `"rows":${r.count},"values":${quoted(r.values)}}\n`);
  }
  process.stdout.write(lines.join(""));
}
main().catch((error) => { console.log(String(error)); process.exitCode = 1; });
