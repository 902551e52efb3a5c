// The map's geometry alone, without a canvas: the fitted view shows every
// placed object inside the margin, a zoom keeps the world point under the
// pointer, the nearest object is found within reach only, and the grid's
// lines stay few and distinct far from the origin.
//   node tests/web/map_geometry_test.js
"use strict";
const assert = require("assert");
const fs = require("fs");
const path = require("path");
const vm = require("vm");

const source = fs.readFileSync(path.join(__dirname, "..", "..", "web", "view", "map_geometry.js"), "utf8");
const { MapGeometry, ARROW_PX } = vm.runInThisContext(`${source}\nObjtableMapGeometry;`);

function sized(width, height) {
  const geometry = new MapGeometry();
  geometry.width = width;
  geometry.height = height;
  return geometry;
}

// Fitted: every placed object inside the margin, the wider span filling it;
// objects that are not placed, and a file with none placed, change nothing.
for (const [x, y] of [
  [[0, 100, 50], [0, 10, 5]],
  [[-1e6, 1e6, NaN], [3, -3, 7]],
  [[5, 5], [5, 5]],
  [[NaN, Infinity], [1, 2]],
]) {
  const geometry = sized(640, 320);
  geometry.fitTo(Float64Array.from(x), Float64Array.from(y));
  const margin = 2 * ARROW_PX + 8;
  x.forEach((value, i) => {
    if (!Number.isFinite(value) || !Number.isFinite(y[i])) return;
    const sx = geometry.screenX(value), sy = geometry.screenY(y[i]);
    assert.ok(sx >= margin - 1e-9 && sx <= 640 - margin + 1e-9, `x ${value} at ${sx}`);
    assert.ok(sy >= margin - 1e-9 && sy <= 320 - margin + 1e-9, `y ${y[i]} at ${sy}`);
  });
  assert.ok(Number.isFinite(geometry.scale) && geometry.scale > 0);
}

// y grows upwards: a larger PosY is higher on the canvas.
const upright = sized(400, 400);
upright.fitTo(Float64Array.of(0, 0), Float64Array.of(0, 10));
assert.ok(upright.screenY(10) < upright.screenY(0));

// A zoom about a point keeps the world point under it.
const zoomed = sized(500, 300);
zoomed.fitTo(Float64Array.of(-10, 30), Float64Array.of(4, 8));
const worldX = 12.5, worldY = 6.25;
const px = zoomed.screenX(worldX), py = zoomed.screenY(worldY);
for (const factor of [2, 0.25, 1.0015]) {
  zoomed.zoomAt(px, py, factor);
  assert.ok(Math.abs(zoomed.screenX(worldX) - px) < 1e-9 && Math.abs(zoomed.screenY(worldY) - py) < 1e-9, `factor ${factor}`);
}

// The nearest accepted object within reach, or none.
const near = sized(200, 200);
near.fitTo(Float64Array.of(0, 100), Float64Array.of(0, 100));
const x = Float64Array.of(0, 100, 1), y = Float64Array.of(0, 100, 1);
const at = (i) => [near.screenX(x[i]), near.screenY(y[i])];
assert.strictEqual(near.nearestTo(x, y, ...at(1), () => true), 1);
assert.strictEqual(near.nearestTo(x, y, ...at(0), (i) => i !== 0), 2);
assert.strictEqual(near.nearestTo(x, y, at(1)[0] + 50, at(1)[1], () => true), -1);

// Grid lines: round values about 90 px apart, never more than the cap, and
// each distinct even where value + step would equal value.
for (const [centre, scale] of [[0, 1], [1e17, 1e-3], [1e300, 1e-290], [0.5, 1e12]]) {
  const grid = sized(900, 450);
  grid.centreX = grid.centreY = centre;
  grid.scale = scale;
  const { xs, ys } = grid.gridLines();
  for (const values of [xs, ys]) {
    assert.ok(values.length > 0 && values.length <= 201, `${values.length} lines at ${centre}, ${scale}`);
    assert.strictEqual(new Set(values).size, values.length);
  }
}
console.log("the map's geometry fits, zooms, finds and grids as it should");
