// The view's columns the WebAssembly module makes as it reads against the
// same columns made in JavaScript from the values it gives (columnsOf, held
// to the number rule by columns_test.js): equal on every file named, every
// number to the bit, the types and players numbered alike. So are those
// made in two modules, one handing out the values in pieces as it reads,
// the other making their columns (the page's worker and its second
// reader).
//   node tests/web/module_columns_test.js MODULE.js FILE...
"use strict";
const assert = require("assert");
const fs = require("fs");
const path = require("path");
const vm = require("vm");

const view = path.join(__dirname, "..", "..", "web", "view");
const source = ["values.js", "columns.js"].map((name) => fs.readFileSync(path.join(view, name), "utf8")).join("\n");
const ObjtableColumns = vm.runInThisContext(`${source}\nObjtableColumns;`);
const wrapper = require(path.join(__dirname, "..", "..", "web", "wasm", "objtable_wasm.js"));

function assertSameColumns(made, expected, file) {
  assert.strictEqual(made.count, expected.count, file);
  for (const name of ["values", "starts", "player", "type"]) {
    assert.deepStrictEqual(made[name], expected[name], `${file}: ${name}`);
  }
  for (const name of ["x", "y", "angle"]) {
    for (let i = 0; i < expected.count; i++) {
      assert.ok(Object.is(made[name][i], expected[name][i]), `${file}: ${name} of row ${i}: ${made[name][i]}, not ${expected[name][i]}`);
    }
  }
  assert.deepStrictEqual(made.playerKeys, expected.playerKeys, `${file}: players`);
  assert.deepStrictEqual(made.typeKeys, expected.typeKeys, `${file}: types`);
}

(async () => {
  const [modulePath, ...files] = process.argv.slice(2);
  const reader = await wrapper.create(require(path.resolve(modulePath)));
  const second = await wrapper.create(require(path.resolve(modulePath)));
  let tables = 0, pieces = 0;
  for (const file of files) {
    const bytes = fs.readFileSync(file);
    const plain = reader.read(bytes);
    const result = reader.read(bytes, true);
    // The view's reading keeps its rows its own way: the same verdict and rows as the plain one.
    for (const name of ["outcome", "rejection", "detail", "fault", "message", "offset", "line", "column", "object", "count"]) {
      assert.strictEqual(result[name], plain[name], `${file}: ${name} of the reading for the view`);
    }
    assert.deepStrictEqual(result.values, plain.values, `${file}: the values read for the view`);
    const maker = second.columnMaker();
    const inPieces = reader.readInPieces(bytes, (piece, rows) => {
      assert.ok(maker.add(piece, rows), `${file}: a piece of ${rows} rows`);
      ++pieces;
    });
    for (const name of ["outcome", "rejection", "detail", "fault", "message", "offset", "line", "column", "object", "count"]) {
      assert.strictEqual(inPieces[name], plain[name], `${file}: ${name} of the reading in pieces`);
    }
    assert.strictEqual(inPieces.values.length, 0, `${file}: the reading in pieces keeps no values`);
    const pieced = maker.done();
    if (result.outcome === "DocumentError") assert.deepStrictEqual(pieced.values, plain.values, `${file}: the rows before the fault`);
    if (result.outcome !== "Table") continue;
    const expected = ObjtableColumns.columnsOf(plain.values, plain.count);
    assertSameColumns(ObjtableColumns.columnsOfParts(result.values, result.count, result.parts), expected, file);
    assertSameColumns(ObjtableColumns.columnsOfParts(pieced.values, pieced.count, pieced.parts), expected, `${file} (in pieces)`);
    ++tables;
  }
  console.log(`the module's columns, made as it reads and in pieces (${pieces} of them), equal the view's on ${tables} tables of ${files.length} files`);
})().catch((error) => { console.error(error); process.exitCode = 1; });
