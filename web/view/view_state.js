// objtable page view: what one file's map and table show alike: the player,
// type and search filters, the colouring, the selected object; each change
// told to the map and the table. Needs values.js. MIT licence.
"use strict";

const ObjtableViewState = (() => {
  const { COLUMNS, decode } = ObjtableValues;
  const WIDTH = COLUMNS.length;

  class ViewState {
    constructor(data) {
      this.data = data;
      this.group = -1; // the player shown (its rank), or -1 for all
      this.kind = -1; // the type shown (its rank), or -1 for all
      this.needle = ""; // the search, lower case
      this.colourBy = "player"; // or "type"
      this.selected = -1; // the selected row, or -1
      this.shown = null; // per row, 1 when shown; null while every row is
      this.listeners = { filter: [], colour: [], select: [], data: [] }; // data: the file's values changed
    }

    on(event, listener) {
      this.listeners[event].push(listener);
    }

    tell(event, ...details) {
      for (const listener of this.listeners[event]) listener(...details);
    }

    filter({ group = this.group, kind = this.kind, needle = this.needle }) {
      this.group = group;
      this.kind = kind;
      this.needle = needle;
      this.shown = group < 0 && kind < 0 && !needle ? null : Uint8Array.from({ length: this.data.count }, (_, i) => this.matches(i));
      this.tell("filter");
      if (this.selected >= 0 && !this.visible(this.selected)) this.select(-1);
    }

    visible(i) {
      return this.shown === null || this.shown[i] === 1;
    }

    matches(i) {
      const data = this.data;
      if (this.group >= 0 && data.group[i] !== this.group) return false;
      if (this.kind >= 0 && data.kind[i] !== this.kind) return false;
      if (!this.needle) return true;
      if (!data.searchText) {
        const raws = data.allRaw();
        data.searchText = Array.from({ length: data.count }, (_, i) => {
          const k = WIDTH * i;
          return `${decode(raws[k])}\u0000${decode(raws[k + 1])}\u0000${decode(raws[k + 2])}\u0000${decode(raws[k + 3])}\u0000${decode(raws[k + 4])}\u0000${decode(raws[k + 5])}`.toLowerCase();
        });
      }
      return data.searchText[i].includes(this.needle);
    }

    colour(by) {
      this.colourBy = by;
      this.tell("colour");
    }

    // Each row's rank among the players or the types, as the colouring
    // takes them, and those keys.
    groups() {
      return this.colourBy === "type" ? this.data.kind : this.data.group;
    }

    keys() {
      return this.colourBy === "type" ? this.data.types : this.data.players;
    }

    // from: "map" or "table", where the selection was made.
    select(row, from) {
      this.selected = row;
      this.tell("select", row, from);
    }
  }

  return { ViewState };
})();
