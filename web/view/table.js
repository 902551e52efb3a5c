// objtable page view: the table of one file's objects, with sortable
// headers, a search box, player and type filters shared with the map, rows
// shown a page at a time, a selected row shared with the map (the arrow
// keys move it). Needs values.js, elements.js and view_state.js. MIT licence.
"use strict";

const ObjtableTableView = (() => {
  const { COLUMNS, decode, number } = ObjtableValues;
  const { element, counted } = ObjtableElements;
  const WIDTH = COLUMNS.length;
  const PAGE_ROWS = 1000;
  // Each cell's data-field, by column: the names tests and tools use.
  const FIELDS = ["type", "pos_x", "pos_y", "orientation", "player", "name"];
  const STEP_KEYS = { ArrowDown: 1, ArrowUp: -1, PageDown: 20, PageUp: -20 };

  // The table: sortable headers, a search box, player and type filters
  // shared with the map, rows shown a page at a time.
  class TableView {
    constructor(data, host, state) {
      this.data = data;
      this.state = state;
      this.sortColumn = -1;
      this.descending = false;
      this.page = 0;

      const controls = element("div", "controls");
      this.search = element("input", "search");
      this.search.type = "search";
      this.search.placeholder = "Search values";
      this.search.setAttribute("aria-label", "search values");
      this.search.addEventListener("input", () => state.filter({ needle: this.search.value.toLowerCase() }));
      this.players = element("select", "player-filter");
      this.players.setAttribute("aria-label", "player");
      this.players.addEventListener("change", () => state.filter({ group: Number(this.players.value) }));
      this.types = element("select", "type-filter");
      this.types.setAttribute("aria-label", "type");
      this.types.addEventListener("change", () => state.filter({ kind: Number(this.types.value) }));
      this.filterChoices();
      controls.append(this.search, this.players, this.types);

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
      // Focused, the table takes the arrow keys (Home, End, Page Up and
      // Down too) to move the selection through the rows shown; Escape
      // clears it. A click on a row selects it.
      this.table.tabIndex = 0;
      this.table.setAttribute("aria-label", "objects: the arrow keys move the selection");
      this.table.addEventListener("keydown", (event) => this.key(event));
      this.body.addEventListener("click", (event) => {
        const row = event.target.closest("tr");
        if (row) state.select(Number(row.dataset.row), "table");
      });
      const box = element("div", "table-box");
      box.append(this.table);

      const pager = element("div", "pager");
      this.previous = element("button", "previous", "Previous rows");
      this.next = element("button", "next", "Next rows");
      this.previous.type = this.next.type = "button";
      this.previous.addEventListener("click", () => { this.page--; this.render(); });
      this.next.addEventListener("click", () => { this.page++; this.render(); });
      this.status = element("span", "rows-status");
      pager.append(this.previous, this.status, this.next);

      host.append(controls, box, pager);
      this.order = null;
      this.refresh();
      state.on("filter", () => this.refresh());
      state.on("select", (row, from) => this.selected(row, from));
    }

    key(event) {
      if (event.altKey || event.ctrlKey || event.metaKey || event.target.closest("th")) return;
      const shown = this.shown;
      if (event.key === "Escape") {
        this.state.select(-1, "table");
      } else if (event.key in STEP_KEYS || event.key === "Home" || event.key === "End") {
        if (shown.length === 0) return;
        const at = this.state.selected >= 0 ? shown.indexOf(this.state.selected) : -1;
        let next;
        if (event.key === "Home") next = 0;
        else if (event.key === "End") next = shown.length - 1;
        else next = at < 0 ? 0 : Math.min(shown.length - 1, Math.max(0, at + STEP_KEYS[event.key]));
        this.state.select(shown[next], "table");
      } else {
        return;
      }
      event.preventDefault();
    }

    // The selected row marked, on the page that holds it, scrolled into
    // view: chosen in the table, as far as the window must; otherwise (on
    // the map, or the rows sorted or filtered) within the table's own box
    // alone, so that on a phone, the table below the map, the window stays.
    selected(row, from) {
      const marked = this.body.querySelector("tr.selected");
      if (marked) { marked.classList.remove("selected"); marked.removeAttribute("aria-selected"); }
      if (row < 0) return;
      const at = this.shown.indexOf(row);
      if (at < 0) return;
      if (Math.floor(at / PAGE_ROWS) !== this.page) {
        this.page = Math.floor(at / PAGE_ROWS);
        this.render();
      }
      const tr = this.body.children[at - this.page * PAGE_ROWS];
      tr.classList.add("selected");
      tr.setAttribute("aria-selected", "true");
      if (from === "table") {
        tr.scrollIntoView({ block: "nearest" });
        return;
      }
      const box = this.table.parentElement, frame = box.getBoundingClientRect(), place = tr.getBoundingClientRect();
      const top = frame.top + box.clientTop + this.table.tHead.offsetHeight, bottom = frame.top + box.clientTop + box.clientHeight;
      if (place.top < top) box.scrollTop -= Math.ceil(top - place.top);
      else if (place.bottom > bottom) box.scrollTop += Math.ceil(place.bottom - bottom);
    }

    // The player and type filters' choices, from the data (anew when it
    // changed), the state's choice selected.
    filterChoices() {
      const { data, state } = this;
      this.players.replaceChildren(this.option("-1", "All players"));
      data.players.forEach((key, g) => this.players.append(this.option(String(g), `Player ${decode(key)}`)));
      this.types.replaceChildren(this.option("-1", "All types"));
      data.types.forEach((key, k) => this.types.append(this.option(String(k), decode(key) || "(no type)")));
      this.players.value = String(state.group);
      this.types.value = String(state.kind);
    }

    // The data changed (editor.js): the filters' choices made again, the
    // rows sorted again as they were. The state's filter then refreshes.
    changed() {
      this.filterChoices();
      if (this.sortColumn >= 0) this.order = this.sortedOrder(this.sortColumn);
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
      this.order = this.sortedOrder(column);
      this.refresh();
    }

    // The rows in the order of `column` (descending as chosen).
    sortedOrder(column) {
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
      return order;
    }

    refresh() {
      const n = this.data.count;
      let base = this.order;
      if (!base) {
        base = new Array(n);  // filled by a loop: Array.from's callback a row took a tenth of a large file's add
        for (let i = 0; i < n; i++) base[i] = i;
      }
      const state = this.state;
      this.shown = state.shown ? base.filter((i) => state.shown[i] === 1) : base;
      this.page = 0;
      this.render();
      if (state.selected >= 0) this.selected(state.selected, "refresh");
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
        tr.dataset.row = i;
        for (let column = 0; column < COLUMNS.length; column++) {
          const cell = element("td", "", this.data.decodedValue(i, column));
          cell.dataset.row = i;
          cell.dataset.field = FIELDS[column];
          tr.append(cell);
        }
        if (i === this.state.selected) {
          tr.className = "selected";
          tr.setAttribute("aria-selected", "true");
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
