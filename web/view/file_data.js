// objtable page view: one file's data with the parsed columns the map and
// the sort need, and the colour of each player. Needs values.js. MIT licence.
"use strict";

const ObjtableFileData = (() => {
  const { COLUMNS, decode, playerOrder } = ObjtableValues;
  const WIDTH = COLUMNS.length;
  // Colours by player, in the order of the players (the same ten colours as
  // the Python plot's default cycle, so both pictures agree).
  const PALETTE = ["#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                   "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"];

  class FileData {
    constructor(columns) {
      this.columns = columns;
      const n = (this.count = columns.count);
      ({ x: this.x, y: this.y, angle: this.angle } = columns);
      this.players = playerOrder([...columns.playerKeys]);
      const rank = new Map(this.players.map((key, index) => [key, index]));
      const rankOf = Int32Array.from(columns.playerKeys, (key) => rank.get(key));
      this.group = new Int32Array(n);
      this.playerCounts = new Array(this.players.length).fill(0);
      this.placed = 0;
      for (let i = 0; i < n; i++) {
        const g = (this.group[i] = rankOf[columns.player[i]]);
        this.playerCounts[g]++;
        if (Number.isFinite(this.x[i]) && Number.isFinite(this.y[i])) this.placed++;
      }
      this.raws = null; // every value as text, flat, six a row
      this.searchText = null;
      this.paintOrder = null;
    }

    raw(row, column) {
      const { rows, values, starts } = this.columns;
      if (rows) return rows[row][column];
      if (this.raws) return this.raws[WIDTH * row + column];
      const k = WIDTH * row + column;
      return (this.text ||= new TextDecoder()).decode(values.subarray(starts[k], starts[k + 1] - 1));
    }

    // Every raw value, flat: one decoding of the whole block (a NUL ends
    // any unfinished sequence, so each value reads as it would alone).
    allRaw() {
      if (!this.raws) {
        const { rows, values } = this.columns;
        this.raws = rows ? rows.flat() : new TextDecoder().decode(values).split("\0");
      }
      return this.raws;
    }

    decodedValue(row, column) {
      return decode(this.raw(row, column));
    }

    colour(group) {
      return PALETTE[group % PALETTE.length];
    }
  }

  return { FileData, PALETTE };
})();
