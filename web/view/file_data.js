// objtable page view: one file's data with the parsed columns the map and
// the sort need, its players and types in order, and the colour and shape
// of each. Needs values.js. MIT licence.
"use strict";

const ObjtableFileData = (() => {
  const { COLUMNS, decode, playerOrder } = ObjtableValues;
  const WIDTH = COLUMNS.length;
  // Colours by player, in the order of the players (the same ten colours as
  // the Python plot's default cycle, so both pictures agree).
  const PALETTE = ["#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                   "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"];
  // Each run of ten players or types takes the next shape, so that fifty
  // stay apart.
  const SHAPES = ["circle", "square", "triangle", "diamond", "triangle-down"];

  // Distinct keys in order (by `order`): the keys sorted, each row's rank
  // among them, and how many rows have each.
  function ranked(keys, indices, order) {
    const sorted = order([...keys]);
    const rank = new Map(sorted.map((key, index) => [key, index]));
    const rankOf = Int32Array.from(keys, (key) => rank.get(key));
    const ranks = new Int32Array(indices.length);
    const counts = new Array(sorted.length).fill(0);
    for (let i = 0; i < indices.length; i++) counts[(ranks[i] = rankOf[indices[i]])]++;
    return { sorted, ranks, counts };
  }
  const byText = (keys) => keys.sort((a, b) => {
    const da = decode(a), db = decode(b);
    return da < db ? -1 : da > db ? 1 : a < b ? -1 : a > b ? 1 : 0;
  });

  class FileData {
    constructor(columns) {
      this.columns = columns;
      const n = (this.count = columns.count);
      ({ x: this.x, y: this.y, angle: this.angle } = columns);
      // group: each row's player as its rank among the players; kind: its
      // type as its rank among the types (by their text).
      ({ sorted: this.players, ranks: this.group, counts: this.playerCounts } = ranked(columns.playerKeys, columns.player, playerOrder));
      ({ sorted: this.types, ranks: this.kind, counts: this.typeCounts } = ranked(columns.typeKeys, columns.type, byText));
      this.placed = 0;
      for (let i = 0; i < n; i++) if (Number.isFinite(this.x[i]) && Number.isFinite(this.y[i])) this.placed++;
      this.raws = null; // every value as text, flat, six a row
      this.searchText = null;
      this.paintOrder = null;
    }

    raw(row, column) {
      const { rows, values, starts, rawOf } = this.columns;
      if (rawOf) return rawOf(row, column); // a file with changes (editor.js)
      if (rows) return rows[row][column];
      if (this.raws) return this.raws[WIDTH * row + column];
      const k = WIDTH * row + column;
      return (this.text ||= new TextDecoder()).decode(values.subarray(starts[k], starts[k + 1] - 1));
    }

    // Every raw value, flat: one decoding of the whole block (a NUL ends
    // any unfinished sequence, so each value reads as it would alone).
    allRaw() {
      if (!this.raws) {
        const { rows, values, rawOf } = this.columns;
        if (rawOf) this.raws = Array.from({ length: WIDTH * this.count }, (_, k) => rawOf(Math.floor(k / WIDTH), k % WIDTH));
        else this.raws = rows ? rows.flat() : new TextDecoder().decode(values).split("\0");
      }
      return this.raws;
    }

    decodedValue(row, column) {
      return decode(this.raw(row, column));
    }

    colour(group) {
      return PALETTE[group % PALETTE.length];
    }

    // The index in SHAPES of a player's or type's marker.
    shape(group) {
      return Math.floor(group / PALETTE.length) % SHAPES.length;
    }
  }

  return { FileData, PALETTE, SHAPES };
})();
