// The editor's list of objects against the writer's meaning of its changes:
// random runs of values set, objects deleted, copies inserted, each undone
// in part, then the changes edits() gives applied to the source as the
// writer applies them (values and removals by source index, insertions
// before a source object in the order made, a copy of `like` with its
// values replaced) give the objects the list shows, value for value.
//   node tests/web/editor_test.js
"use strict";
const assert = require("assert");
const fs = require("fs");
const path = require("path");
const vm = require("vm");

const view = path.join(__dirname, "..", "..", "web", "view");
const names = ["values.js", "columns.js", "elements.js", "file_data.js", "editor.js"];
const source = names.map((name) => fs.readFileSync(path.join(view, name), "utf8")).join("\n");
const { ObjtableColumns, ObjtableFileData, ObjtableEditor } =
  vm.runInThisContext(`${source}\n({ ObjtableColumns, ObjtableFileData, ObjtableEditor });`);
const { Objects } = ObjtableEditor;

// The writer's rewrite of the rows, by its rules.
function rewritten(rows, { sets, removes, inserts }) {
  const values = rows.map((row) => row.slice());
  const removed = new Set(removes);
  for (const [object, field, value] of sets) {
    assert(!removed.has(object), `a value set on object ${object}, which is removed`);
    values[object][field] = value;
  }
  const before = Array.from({ length: rows.length + 1 }, () => []);
  for (const [place, like, replaced] of inserts) {
    const copy = rows[like].slice();
    for (const [field, value] of replaced) copy[field] = value;
    before[place].push(copy);
  }
  const out = [];
  for (let o = 0; o <= rows.length; o++) {
    out.push(...before[o]);
    if (o < rows.length && !removed.has(o)) out.push(values[o]);
  }
  return out;
}

// A small seeded generator: the same runs every time.
function random(seed) {
  let state = seed >>> 0;
  return (n) => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state % n;
  };
}

const shown = (objects) => Array.from({ length: objects.count }, (_, i) => Array.from({ length: 6 }, (_, c) => objects.raw(i, c)));

let runs = 0;
for (const count of [0, 1, 2, 5, 12]) {
  for (let seed = 1; seed <= 60; seed++) {
    const rows = Array.from({ length: count }, (_, i) => ["T" + (i % 3), String(i), "-" + i, "90", String(i % 2), "N" + i]);
    const objects = new Objects(new ObjtableFileData.FileData(ObjtableColumns.columnsOfRows(rows)));
    const next = random(seed * 31 + count);
    const done = [];
    for (let step = 0; step < 25; step++) {
      const choice = next(10);
      const n = objects.count;
      if (choice < 4 && n > 0) {
        const row = next(n), column = next(6), before = objects.raw(row, column);
        // Now and then a value set back to the source's, or to another
        // source object's.
        const kind = next(4);
        const after = kind === 0 ? objects.base.raw(objects.objectOf(row), column)
          : kind === 1 ? rows[next(count)][column] : `v${seed}.${step}`;
        objects.setRaw(row, column, after);
        done.push(() => objects.setRaw(row, column, before));
      } else if (choice < 6 && n > 0) {
        const row = next(n), entry = objects.take(row);
        done.push(() => objects.put(row, entry));
      } else if (choice < 8 && n > 0) {
        const row = next(n) + 1;
        objects.put(row, objects.copyOf(row - 1));
        done.push(() => objects.take(row));
      } else if (done.length > 0) {
        done.pop()(); // undone
      }
      assert.deepStrictEqual(rewritten(rows, objects.edits()), shown(objects), `count ${count}, seed ${seed}, step ${step}`);
    }
    // A value set back to the source's is no change to write.
    const { sets } = objects.edits();
    for (const [object, field, value] of sets) assert.notStrictEqual(value, rows[object][field]);
    runs++;
  }
}
// The view's columns of the list: positions and players as shown.
const rows = [["A", "1.5", "2", "0", "1", "a"], ["B", "x", "3", "90", "2", "b"]];
const objects = new Objects(new ObjtableFileData.FileData(ObjtableColumns.columnsOfRows(rows)));
objects.put(1, objects.copyOf(0));
objects.setRaw(1, 4, "7");
objects.take(2);
const columns = objects.columns();
assert.deepStrictEqual([...columns.x], [1.5, 1.5]);
assert.deepStrictEqual(columns.playerKeys.map((key, k) => [key, [...columns.player].filter((p) => p === k).length]), [["1", 1], ["7", 1]]);
assert.deepStrictEqual(columns.typeKeys, ["A"]); // B is gone from the filters and the legend
console.log(`the editor's changes rewrite the source into what it shows, on ${runs} runs`);
