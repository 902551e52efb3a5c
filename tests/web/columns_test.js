// The view's columns made from the reader's NUL-ended values against the
// same columns made from rows of strings (the form the view had first):
// numbers parsed from bytes equal the number rule applied to the text, the
// players and their order of first appearance agree, invalid UTF-8 included.
//   node tests/web/columns_test.js
"use strict";
const assert = require("assert");
const fs = require("fs");
const path = require("path");
const vm = require("vm");

// The view's files the worker carries for its columns, and no other.
const view = path.join(__dirname, "..", "..", "web", "view");
const source = ["values.js", "columns.js"].map((name) => fs.readFileSync(path.join(view, name), "utf8")).join("\n");
const ObjtableColumns = vm.runInThisContext(`${source}\nObjtableColumns;`);
const NUMBER = /^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$/;
const rule = (text) => (NUMBER.test(text) ? Number(text) : NaN);

// Rows of byte strings (latin-1 in a JS string, one char a byte) to the
// reader's block.
function block(rows) {
  const bytes = [];
  for (const row of rows) for (const value of row) { for (const c of value) bytes.push(c.charCodeAt(0)); bytes.push(0); }
  return Uint8Array.from(bytes);
}
const utf8 = (text) => String.fromCharCode(...new TextEncoder().encode(text));

const numbers = [
  "", "0", "-0", "+0", "7", "+1", "-1", "1.", ".5", "-.5", ".", "..", "+", "-", "1.2.3", "007", "0.1",
  "123.456", "-12.345", "3.14159265358979", "314159265358979.", "1234567890123456", "12345678901234567890",
  "9007199254740993", "0.000000000000001", "1e3", "1E-3", "-2.5e+2", "1e999", "-1e999", "1e-999", "e5", "1e",
  " 1", "1 ", "0x10", "Infinity", "NaN", utf8("\uff11"), utf8("\u00e91"), "1\xff", "\xff",
];
let random = 12345;
const next = () => (random = (random * 1103515245 + 12345) % 2147483648) / 2147483648;
for (let i = 0; i < 20000; i++) {
  let digits = "";
  for (let d = 1 + Math.floor(next() * 18); d > 0; d--) digits += Math.floor(next() * 10);
  const point = Math.floor(next() * (digits.length + 2));
  if (point <= digits.length) digits = `${digits.slice(0, point)}.${digits.slice(point)}`;
  numbers.push(next() < 0.3 ? `-${digits}` : digits);
}

const players = ["2", "10", "2", "b\xffc", "a", "10", "", utf8("\u00e9"), "cut \xe2\x80"];
// Types of equal length that differ in one byte, empty, not UTF-8, long.
const types = ["Lighthouse", "Lighthousf", "", "T", "Lighthouse", "b\xffc", "T".repeat(300), utf8("\u00e9t\u00e9"), "cut \xe2\x80"];
const rows = numbers.map((text, i) => [types[(i * 7) % types.length], text, numbers[(i + 7) % numbers.length], numbers[(i + 3) % numbers.length],
                                       players[i % players.length], `n${i}`]);
const columns = ObjtableColumns.columnsOf(block(rows), rows.length);
const text = new TextDecoder();
const decoded = rows.map((row) => row.map((value) => text.decode(Uint8Array.from(value, (c) => c.charCodeAt(0)))));

assert.strictEqual(columns.count, rows.length);
decoded.forEach((row, i) => {
  for (const [column, parsed] of [[1, columns.x], [2, columns.y], [3, columns.angle]]) {
    assert.ok(Object.is(parsed[i], rule(row[column])), `row ${i} column ${column}: ${JSON.stringify(row[column])} gave ${parsed[i]}`);
  }
  assert.strictEqual(columns.playerKeys[columns.player[i]], row[4], `row ${i}'s player`);
  assert.strictEqual(columns.typeKeys[columns.type[i]], row[0], `row ${i}'s type`);
});
assert.deepStrictEqual(columns.playerKeys, [...new Set(decoded.map((row) => row[4]))]);
assert.deepStrictEqual(columns.typeKeys, [...new Set(decoded.map((row) => row[0]))]);
// Each value's bytes lie between its start and the next start's NUL.
rows.forEach((row, i) => row.forEach((value, column) => {
  const k = 6 * i + column;
  assert.strictEqual(String.fromCharCode(...columns.values.subarray(columns.starts[k], columns.starts[k + 1] - 1)), value);
}));
assert.strictEqual(ObjtableColumns.columnsOf(new Uint8Array(0), 0).playerKeys.length, 0);
console.log(`columns equal to the rows' on ${rows.length} rows`);
