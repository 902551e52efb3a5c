// objtable page view: the table of one file's objects, with sortable
// headers, a search box, a player filter shared with the map, rows shown a
// page at a time. Needs values.js and elements.js. MIT licence.
"use strict";

const ObjtableTableView = (() => {
  const { COLUMNS, decode, number } = ObjtableValues;
  const { element, counted } = ObjtableElements;
  const WIDTH = COLUMNS.length;
  const PAGE_ROWS = 1000;

  // The table: sortable headers, a search box, a player filter shared with
  // the map, rows shown a page at a time.
  class TableView {
    constructor(data, section, filter, onFilter) {
      this.data = data;
      this.filter = filter;
      this.onFilter = onFilter;
      this.sortColumn = -1;
      this.descending = false;
      this.needle = "";
      this.page = 0;

      const controls = element("div", "controls");
      this.search = element("input", "search");
      this.search.type = "search";
      this.search.placeholder = "Search values";
      this.search.setAttribute("aria-label", "search values");
      this.search.addEventListener("input", () => { this.needle = this.search.value.toLowerCase(); this.refresh(); });
      this.players = element("select", "player-filter");
      this.players.setAttribute("aria-label", "player");
      this.players.append(this.option("-1", "All players"));
      data.players.forEach((key, g) => this.players.append(this.option(String(g), `Player ${decode(key)}`)));
      this.players.addEventListener("change", () => {
        this.filter.group = Number(this.players.value);
        this.refresh();
        this.onFilter();
      });
      controls.append(this.search, this.players);

      this.table = element("table", "objects");
      const head = element("thead");
      const headRow = element("tr");
      this.headers = COLUMNS.map((name, column) => {
        const cell = element("th", "", name);
        cell.scope = "col";
        cell.tabIndex = 0;
        const sort = () => this.sortBy(column);
        cell.addEventListener("click", sort);
        cell.addEventListener("keydown", (event) => { if (event.key === "Enter" || event.key === " ") { event.preventDefault(); sort(); } });
        headRow.append(cell);
        return cell;
      });
      head.append(headRow);
      this.body = element("tbody");
      this.table.append(head, this.body);

      const pager = element("div", "pager");
      this.previous = element("button", "previous", "Previous rows");
      this.next = element("button", "next", "Next rows");
      this.previous.type = this.next.type = "button";
      this.previous.addEventListener("click", () => { this.page--; this.render(); });
      this.next.addEventListener("click", () => { this.page++; this.render(); });
      this.status = element("span", "rows-status");
      pager.append(this.previous, this.status, this.next);

      section.append(controls, this.table, pager);
      this.order = null;
      this.refresh();
    }

    option(value, label) {
      const node = element("option", "", label);
      node.value = value;
      return node;
    }

    sortBy(column) {
      if (this.sortColumn === column) this.descending = !this.descending;
      else { this.sortColumn = column; this.descending = false; }
      this.headers.forEach((cell, c) => {
        cell.classList.toggle("sorted", c === column);
        cell.classList.toggle("descending", c === column && this.descending);
        cell.setAttribute("aria-sort", c !== column ? "none" : this.descending ? "descending" : "ascending");
      });
      const n = this.data.count;
      // The numbers parsed already for the map; text decoded only where a
      // value is not a number (all of a text column, none of a numeric one).
      const parsed = [null, this.data.x, this.data.y, this.data.angle][column];
      const raws = parsed ? null : this.data.allRaw();
      const keys = parsed || Float64Array.from({ length: n }, (_, i) => number(raws[WIDTH * i + column]));
      const text = new Array(n);
      for (let i = 0; i < n; i++) if (Number.isNaN(keys[i])) text[i] = this.data.decodedValue(i, column);
      // Numbers in numeric order before the values that are not numbers, those by text.
      const order = Array.from({ length: n }, (_, i) => i);
      order.sort((a, b) => {
        const na = keys[a], nb = keys[b];
        const aNumber = !Number.isNaN(na), bNumber = !Number.isNaN(nb);
        let result;
        if (aNumber && bNumber) result = na - nb;
        else if (aNumber !== bNumber) result = aNumber ? -1 : 1;
        else result = text[a] < text[b] ? -1 : text[a] > text[b] ? 1 : 0;
        return result || a - b;
      });
      if (this.descending) order.reverse();
      this.order = order;
      this.refresh();
    }

    matches(i) {
      if (this.filter.group >= 0 && this.data.group[i] !== this.filter.group) return false;
      if (!this.needle) return true;
      if (!this.data.searchText) {
        const raws = this.data.allRaw();
        this.data.searchText = Array.from({ length: this.data.count }, (_, i) => {
          const k = WIDTH * i;
          return `${decode(raws[k])}\u0000${decode(raws[k + 1])}\u0000${decode(raws[k + 2])}\u0000${decode(raws[k + 3])}\u0000${decode(raws[k + 4])}\u0000${decode(raws[k + 5])}`.toLowerCase();
        });
      }
      return this.data.searchText[i].includes(this.needle);
    }

    refresh() {
      const n = this.data.count;
      const base = this.order || Array.from({ length: n }, (_, i) => i);
      this.shown = this.needle || this.filter.group >= 0 ? base.filter((i) => this.matches(i)) : base;
      this.page = 0;
      this.render();
    }

    render() {
      const pages = Math.max(1, Math.ceil(this.shown.length / PAGE_ROWS));
      this.page = Math.min(Math.max(this.page, 0), pages - 1);
      const start = this.page * PAGE_ROWS;
      const end = Math.min(this.shown.length, start + PAGE_ROWS);
      const fragment = document.createDocumentFragment();
      for (let k = start; k < end; k++) {
        const i = this.shown[k];
        const tr = element("tr");
        for (let column = 0; column < COLUMNS.length; column++) {
          tr.append(element("td", "", this.data.decodedValue(i, column)));
        }
        fragment.append(tr);
      }
      this.body.replaceChildren(fragment);
      const total = this.data.count;
      const range = this.shown.length ? `Rows ${(start + 1).toLocaleString("en")}–${end.toLocaleString("en")} of ${this.shown.length.toLocaleString("en")}` : "No rows";
      this.status.textContent = this.shown.length === total ? range : `${range} (of ${counted(total, "object", "objects")})`;
      this.previous.disabled = this.page === 0;
      this.next.disabled = this.page >= pages - 1;
    }
  }

  return { TableView };
})();
