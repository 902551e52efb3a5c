// Under node: for each file named, one JSON line of what the WebAssembly
// module read, in the form web/wasm/reading_json.cpp prints natively.
// Usage: node reading_json.js MODULE.js FILE...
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
