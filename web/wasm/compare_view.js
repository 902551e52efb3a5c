// The drop page's comparison: what changed between two maps, as the
// library's compare (run in the worker) gives it, shown as a map (removed
// objects in one colour, added in another, changed ones in a third, each
// moved one with a line from its old position to its new; the objects kept
// in grey) and a table of the differences; selecting a difference selects
// its object on the map, and the other way round. Built on the shared view's
// classes. Every value is set with textContent. MIT licence.
"use strict";

const ObjtableCompareView = (() => {
  const { COLUMNS, decode } = ObjtableValues;
  const { element, counted } = ObjtableElements;
  const { FileData } = ObjtableFileData;
  const { ViewState } = ObjtableViewState;
  const { MapView } = ObjtableMapView;
  const FIELDS = ["type", "pos_x", "pos_y", "orientation", "player", "name"];
  const TYPE = COLUMNS.indexOf("Type"), NAME = COLUMNS.indexOf("Name");
  const PAGE_ROWS = 1000;
  // A map row's kind, its colour and its word: the objects kept first, so
  // that the differences are painted over them.
  const KEPT = 0, REMOVED = 1, ADDED = 2, CHANGED = 3;
  const KINDS = ["kept", "removed", "added", "changed"];
  const COLOURS = ["#c4c4c4", "#d62728", "#2ca02c", "#ff7f0e"];
  const MARKED_MAX = 20000; // differences drawn over the map as outlined markers, up to this many

  // The rows of the C interface's comparison (kind, before, after, field,
  // old, new; one per changed field) as one difference per object.
  function differencesOf({ count, values }) {
    const differences = [];
    for (const [kind, before, after, field, old, now] of ObjtableWasm.rowsOf(values, count)) {
      let last = differences[differences.length - 1];
      if (!last || last.kind !== kind || last.before !== before || last.after !== after || kind !== "changed") {
        differences.push((last = { kind, before, after, fields: [] }));
      }
      if (field) last.fields.push({ field, old, now });
    }
    return differences;
  }

  // One map of both files: every object of the later file where it is now,
  // then the removed ones where they were. `before` holds only the rows of
  // the earlier file the differences name; beforeRow(index) finds one.
  class Combined {
    constructor(before, beforeIndices, after, differences) {
      this.before = before;
      const rowOf = new Map(Array.from(beforeIndices, (index, row) => [index, row]));
      this.beforeRow = (index) => rowOf.get(index);
      this.after = after;
      const removed = differences.filter((d) => d.kind === "removed").map((d) => this.beforeRow(Number(d.before)));
      const n = (this.count = after.count + removed.length);
      this.x = new Float64Array(n);
      this.y = new Float64Array(n);
      this.angle = new Float64Array(n);
      this.x.set(after.x);
      this.y.set(after.y);
      this.angle.set(after.angle);
      removed.forEach((b, k) => {
        this.x[after.count + k] = before.x[b];
        this.y[after.count + k] = before.y[b];
        this.angle[after.count + k] = before.angle[b];
      });
      this.removed = removed;
      this.kind = new Int32Array(n); // KEPT unless a difference says otherwise
      this.differenceAt = new Int32Array(n).fill(-1);
      let next = 0;
      this.rows = differences.map((d, index) => {
        const row = d.kind === "removed" ? after.count + next++ : Number(d.after);
        this.kind[row] = KINDS.indexOf(d.kind);
        this.differenceAt[row] = index;
        return row;
      });
      this.placed = 0;
      for (let i = 0; i < n; i++) if (Number.isFinite(this.x[i]) && Number.isFinite(this.y[i])) this.placed++;
      this.paintOrder = null;
    }

    decodedValue(row, column) {
      return row < this.after.count ? this.after.decodedValue(row, column)
        : this.before.decodedValue(this.removed[row - this.after.count], column);
    }

    colour(kind) {
      return COLOURS[kind] || COLOURS[KEPT];
    }

    shape() {
      return 0;
    }
  }

  // The selection and the kinds the map colours by.
  class CompareState extends ViewState {
    groups() { return this.data.kind; }
    keys() { return KINDS; }
  }

  class CompareMap extends MapView {
    constructor(data, host, state, differences) {
      super(data, host, state);
      this.differences = differences;
    }

    // The objects as the shared map draws them (by kind), then the moves'
    // lines and the differences' markers over them, so that a hundred
    // differences stay visible among a million objects kept.
    draw() {
      super.draw();
      if (!this.differences) return; // a draw before the constructor has them
      const context = this.canvas.getContext("2d");
      const { before, x, y, rows } = this.data;
      const moves = new Path2D(), old = new Path2D();
      const marks = KINDS.map(() => new Path2D());
      this.differences.forEach((d, index) => {
        if (index >= MARKED_MAX) return;
        const row = rows[index];
        const sx = this.screenX(x[row]), sy = this.screenY(y[row]);
        const placed = Number.isFinite(sx) && Number.isFinite(sy);
        if (placed) {
          marks[this.data.kind[row]].moveTo(sx + 5, sy);
          marks[this.data.kind[row]].arc(sx, sy, 5, 0, 2 * Math.PI);
        }
        if (d.kind !== "changed" || !d.fields.some((f) => f.field === "pos_x" || f.field === "pos_y")) return;
        const b = this.data.beforeRow(Number(d.before));
        const ox = this.screenX(before.x[b]), oy = this.screenY(before.y[b]);
        if (!placed || !Number.isFinite(ox) || !Number.isFinite(oy)) return;
        moves.moveTo(ox, oy);
        moves.lineTo(sx, sy);
        old.moveTo(ox + 3.5, oy);
        old.arc(ox, oy, 3.5, 0, 2 * Math.PI);
      });
      context.save();
      context.lineWidth = 1.5;
      context.strokeStyle = COLOURS[CHANGED];
      context.setLineDash([4, 3]);
      context.stroke(moves);
      context.setLineDash([]);
      context.stroke(old);
      context.strokeStyle = "#fff";
      marks.forEach((path, kind) => {
        if (kind === KEPT) return;
        context.fillStyle = COLOURS[kind];
        context.fill(path);
        context.stroke(path);
      });
      context.restore();
      if (this.pinned >= 0) this.ring(context, this.pinned);
    }
  }

  // The differences' table, a page at a time; a click or the arrow keys
  // select a difference, and a difference selected on the map is marked.
  class DifferencesTable {
    constructor(host, data, differences, state) {
      this.data = data;
      this.differences = differences;
      this.state = state;
      this.page = 0;
      this.table = element("table", "differences");
      const head = element("tr");
      for (const name of ["Kind", "Before", "After", "Type", "What changed"]) head.append(element("th", "", name));
      const thead = element("thead");
      thead.append(head);
      this.body = element("tbody");
      this.table.append(thead, this.body);
      this.table.tabIndex = 0;
      this.table.setAttribute("aria-label", "differences: the arrow keys move the selection");
      this.body.addEventListener("click", (event) => {
        const tr = event.target.closest("tr");
        if (tr) this.choose(Number(tr.dataset.index));
      });
      this.table.addEventListener("keydown", (event) => {
        const step = { ArrowDown: 1, ArrowUp: -1 }[event.key];
        if (!step || differences.length === 0) return;
        event.preventDefault();
        const at = state.selected >= 0 ? data.differenceAt[state.selected] : -1;
        this.choose(at < 0 ? 0 : Math.min(differences.length - 1, Math.max(0, at + step)));
      });
      const box = element("div", "differences-box");
      box.append(this.table);
      const pager = element("div", "pager");
      this.previous = element("button", "previous", "Previous rows");
      this.next = element("button", "next", "Next rows");
      this.previous.type = this.next.type = "button";
      this.previous.addEventListener("click", () => this.render(this.page - 1));
      this.next.addEventListener("click", () => this.render(this.page + 1));
      this.status = element("span", "rows-status");
      pager.append(this.previous, this.status, this.next);
      host.append(box, pager);
      state.on("select", (row) => this.mark(row));
      this.render(0);
    }

    choose(index) {
      this.state.select(this.data.rows[index], "table");
      this.body.querySelector("tr.selected")?.scrollIntoView({ block: "nearest" });
    }

    render(page) {
      const pages = Math.max(1, Math.ceil(this.differences.length / PAGE_ROWS));
      this.page = Math.min(Math.max(page, 0), pages - 1);
      const start = this.page * PAGE_ROWS, end = Math.min(this.differences.length, start + PAGE_ROWS);
      const fragment = document.createDocumentFragment();
      for (let index = start; index < end; index++) fragment.append(this.row(index));
      this.body.replaceChildren(fragment);
      this.status.textContent = this.differences.length
        ? `Differences ${(start + 1).toLocaleString("en")}–${end.toLocaleString("en")} of ${this.differences.length.toLocaleString("en")}`
        : "No differences";
      this.previous.disabled = this.page === 0;
      this.next.disabled = this.page >= pages - 1;
      if (this.state.selected >= 0) this.mark(this.state.selected);
    }

    row(index) {
      const d = this.differences[index];
      const tr = element("tr", d.kind);
      tr.dataset.kind = d.kind;
      tr.dataset.before = d.before;
      tr.dataset.after = d.after;
      tr.dataset.index = index;
      const row = this.data.rows[index];
      const what = element("td", "changes");
      if (d.kind === "changed") {
        for (const { field, old, now } of d.fields) {
          const change = element("span", "change");
          change.dataset.field = field;
          change.append(element("span", "field", COLUMNS[FIELDS.indexOf(field)]), document.createTextNode(" "),
            element("span", "old", decode(old)), document.createTextNode(" → "), element("span", "new", decode(now)));
          what.append(change);
        }
      } else {
        what.append(element("span", "name", this.data.decodedValue(row, NAME)));
      }
      tr.append(element("td", "kind", d.kind), element("td", "before", d.before), element("td", "after", d.after),
        element("td", "type", this.data.decodedValue(row, TYPE)), what);
      return tr;
    }

    // The difference of map row `row` marked (its page shown), or none.
    mark(row) {
      const index = row >= 0 ? this.data.differenceAt[row] : -1;
      this.body.querySelector("tr.selected")?.classList.remove("selected");
      if (index < 0) return;
      if (Math.floor(index / PAGE_ROWS) !== this.page) return this.render(Math.floor(index / PAGE_ROWS));
      const tr = this.body.children[index - this.page * PAGE_ROWS];
      tr.classList.add("selected");
      const box = this.table.parentElement, frame = box.getBoundingClientRect(), place = tr.getBoundingClientRect();
      const top = frame.top + this.table.tHead.offsetHeight;
      if (place.top < top) box.scrollTop -= Math.ceil(top - place.top);
      else if (place.bottom > frame.top + box.clientHeight) box.scrollTop += Math.ceil(place.bottom - frame.top - box.clientHeight);
    }
  }

  function summary(differences, before, after) {
    const counts = Object.fromEntries(KINDS.map((kind) => [kind, 0]));
    for (const d of differences) counts[d.kind]++;
    const sizes = ` (${counted(before, "object", "objects")}, then ${counted(after, "object", "objects")})`;
    if (differences.length === 0) return `The two maps hold the same objects${sizes}.`;
    return `${counts.changed.toLocaleString("en")} changed, ${counts.added.toLocaleString("en")} added, ` +
      `${counts.removed.toLocaleString("en")} removed${sizes}.`;
  }

  function legend() {
    const list = element("ul", "legend");
    KINDS.forEach((kind, k) => {
      const item = element("li");
      const swatch = element("span", "swatch circle");
      swatch.style.backgroundColor = COLOURS[k];
      item.append(swatch, element("span", "", k === KEPT ? "kept as it was" : kind));
      list.append(item);
    });
    const moved = element("li", "moved");
    moved.append(element("span", "line-swatch"), element("span", "", "moved: from where it was to where it is"));
    list.append(moved);
    return list;
  }

  // The comparison of the files named `beforeName` and `afterName`, in a new
  // section at the end of `host`: `answer` is the worker's ({before, after,
  // differences}, or {failed}).
  function add(host, beforeName, afterName, answer) {
    const section = element("section", "objtable-compare");
    section.dataset.beforePath = beforeName;
    section.dataset.afterPath = afterName;
    const title = element("h2", "path");
    title.append(element("span", "before-path", beforeName), document.createTextNode(" → "), element("span", "after-path", afterName));
    section.append(title);
    host.append(section);
    if (answer.failed !== undefined) {
      section.append(element("p", "message", `Could not compare: ${answer.failed}`));
      return section;
    }
    const before = new FileData(ObjtableColumns.columnsOfRows(answer.before.rows)), after = new FileData(answer.after);
    const differences = differencesOf(answer.differences);
    const data = new Combined(before, answer.before.indices, after, differences);
    section.append(element("p", "compare-summary", summary(differences, answer.before.count, after.count)));
    const panes = element("div", "panes");
    const mapPane = element("div", "map-pane"), tablePane = element("div", "table-pane");
    const mapHost = element("div", "map");
    mapPane.append(element("div", "map-bar"), mapHost);
    panes.append(mapPane, tablePane);
    section.append(panes);
    const state = new CompareState(data);
    const map = new CompareMap(data, mapHost, state, differences);
    mapPane.append(legend());
    new DifferencesTable(tablePane, data, differences, state);
    map.draw();
    new ResizeObserver(() => map.follow()).observe(mapHost);
    section.objtableMap = map;
    return section;
  }

  // The "Compare" switch in `host`: while it is on, two files dropped or
  // picked together are compared (the first before, the second after).
  function modeSwitch(host) {
    const label = element("label", "objtable-compare-mode");
    const box = element("input");
    box.type = "checkbox";
    box.id = "objtable-compare";
    label.append(box, element("span", "", "Compare (two files: the first before, the second after)"));
    host.append(label);
    return box;
  }

  // A "Compare with…" button in `bar`, which picks the later file and hands
  // it to `compare`.
  function offerWith(bar, compare) {
    const picker = element("input", "objtable-compare-pick");
    picker.type = "file";
    picker.tabIndex = -1; // out of sight (the style), reached by its button
    picker.setAttribute("aria-label", "the later map to compare with");
    const button = element("button", "objtable-compare-with", "Compare with…");
    button.type = "button";
    button.addEventListener("click", () => picker.click());
    picker.addEventListener("change", () => {
      if (picker.files.length > 0) compare(picker.files[0]);
      picker.value = "";
    });
    bar.append(button, picker);
  }

  return { add, differencesOf, modeSwitch, offerWith };
})();
