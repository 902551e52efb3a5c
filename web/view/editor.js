// objtable page view: the drop page's editor of one file: a value edited
// in its cell, the selected marker dragged, an object deleted or
// duplicated, each change undone and redone, the changes saved as a new
// container. The page's worker holds the writer: it checks and escapes each
// value and makes the saved bytes; here the objects are kept as the page
// shows them now. Needs the view's other files; used by the drop page only.
// MIT licence.
"use strict";

const ObjtableEditor = (() => {
  const { COLUMNS, decode, number } = ObjtableValues;
  const { element, counted } = ObjtableElements;
  const { FileData } = ObjtableFileData;
  const WIDTH = COLUMNS.length;
  // The cells' data-field, by column, as the contract names them.
  const FIELDS = ["type", "pos_x", "pos_y", "orientation", "player", "name"];
  const POS_X = 1, POS_Y = 2, ORIENTATION = 3, NAME = 5;
  const NUMERIC = [false, true, true, true, false, false];
  const GRAB_PX = 8; // a press this near the selected marker drags it
  const MOVED_PX = 3;

  // The objects as the page shows them now: each a source object or an
  // added copy. `origin` holds, per object shown, the source index (>= 0)
  // or -1 - its place in `added`; null while it is every source object in
  // order. Values set are kept per source object in `changed`.
  class Objects {
    constructor(base) {
      this.base = base; // the source's FileData
      this.count = base.count;
      this.origin = null;
      this.changed = new Map(); // source index: its six raw values, undefined where unchanged
      this.added = []; // {like (the source object copied), values: six raw values}
    }

    originOf(row) {
      return this.origin ? this.origin[row] : row;
    }

    raw(row, column) {
      const o = this.originOf(row);
      if (o < 0) return this.added[-1 - o].values[column];
      const changed = this.changed.get(o);
      return changed && changed[column] !== undefined ? changed[column] : this.base.raw(o, column);
    }

    // The source object a value of `row` is checked against: its own, or,
    // for a copy, the one it copies (whose element the copy repeats).
    objectOf(row) {
      const o = this.originOf(row);
      return o < 0 ? this.added[-1 - o].like : o;
    }

    setRaw(row, column, value) {
      const o = this.originOf(row);
      if (o < 0) {
        this.added[-1 - o].values[column] = value;
        return;
      }
      let changed = this.changed.get(o);
      if (!changed) this.changed.set(o, (changed = new Array(WIDTH)));
      // A value set back to the source's is no change to write.
      changed[column] = value === this.base.raw(o, column) ? undefined : value;
    }

    // The entry of `row` out, or `entry` in at `row`: one copy of the list.
    take(row) {
      const origin = this.origin || Int32Array.from({ length: this.count }, (_, i) => i);
      const entry = origin[row];
      const next = new Int32Array(this.count - 1);
      next.set(origin.subarray(0, row));
      next.set(origin.subarray(row + 1), row);
      this.origin = next;
      this.count--;
      return entry;
    }

    put(row, entry) {
      const origin = this.origin || Int32Array.from({ length: this.count }, (_, i) => i);
      const next = new Int32Array(this.count + 1);
      next.set(origin.subarray(0, row));
      next[row] = entry;
      next.set(origin.subarray(row), row + 1);
      this.origin = next;
      this.count++;
    }

    // A new entry: a copy of `row` as it is now.
    copyOf(row) {
      this.added.push({ like: this.objectOf(row), values: Array.from({ length: WIDTH }, (_, c) => this.raw(row, c)) });
      return -this.added.length;
    }

    // The view's columns of the objects now (FileData takes them), values
    // read through this list.
    columns() {
      const n = this.count, base = this.base.columns, baseData = this.base;
      const x = new Float64Array(n), y = new Float64Array(n), angle = new Float64Array(n);
      const player = new Int32Array(n), type = new Int32Array(n);
      const playerKeys = base.playerKeys.slice(), typeKeys = base.typeKeys.slice();
      let playerIndex = null, typeIndex = null;
      const indexOf = (keys, index, key) => {
        let k = index.get(key);
        if (k === undefined) { k = keys.length; keys.push(key); index.set(key, k); }
        return k;
      };
      // The rows whose values differ from a source object's, set after the rest.
      const special = [];
      for (let i = 0; i < n; i++) {
        const o = this.originOf(i);
        if (o < 0 || (this.changed.size > 0 && this.changed.has(o))) { special.push(i); continue; }
        x[i] = baseData.x[o];
        y[i] = baseData.y[o];
        angle[i] = baseData.angle[o];
        player[i] = base.player[o];
        type[i] = base.type[o];
      }
      for (const i of special) {
        x[i] = number(this.raw(i, POS_X));
        y[i] = number(this.raw(i, POS_Y));
        angle[i] = number(this.raw(i, ORIENTATION));
        playerIndex ||= new Map(playerKeys.map((key, k) => [key, k]));
        typeIndex ||= new Map(typeKeys.map((key, k) => [key, k]));
        player[i] = indexOf(playerKeys, playerIndex, this.raw(i, 4));
        type[i] = indexOf(typeKeys, typeIndex, this.raw(i, 0));
      }
      // Keys no object has any more would stay in the legend and filters.
      const used = (keys, of) => {
        const seen = new Uint8Array(keys.length);
        for (let i = 0; i < n; i++) seen[of[i]] = 1;
        if (seen.every((s) => s === 1)) return keys;
        const renumber = new Int32Array(keys.length);
        const kept = [];
        keys.forEach((key, k) => { if (seen[k]) { renumber[k] = kept.length; kept.push(key); } });
        for (let i = 0; i < n; i++) of[i] = renumber[of[i]];
        return kept;
      };
      return {
        count: n, x, y, angle, player, playerKeys: used(playerKeys, player), type, typeKeys: used(typeKeys, type),
        rawOf: (row, column) => this.raw(row, column),
      };
    }

    // The changes as the writer takes them, by source index: each value
    // set on a source object still shown, each source object not shown
    // removed, each copy inserted before the next source object shown (in
    // the order shown) with the values that differ from the one it copies.
    edits() {
      const sourceCount = this.base.count;
      const shown = new Uint8Array(sourceCount);
      const inserts = [];
      let pending = [];
      const insertAll = (before) => {
        for (const entry of pending) {
          const values = [];
          for (let c = 0; c < WIDTH; c++) {
            if (entry.values[c] !== this.base.raw(entry.like, c)) values.push([c, entry.values[c]]);
          }
          inserts.push([before, entry.like, values]);
        }
        pending = [];
      };
      for (let i = 0; i < this.count; i++) {
        const o = this.originOf(i);
        if (o < 0) { pending.push(this.added[-1 - o]); continue; }
        shown[o] = 1;
        insertAll(o);
      }
      insertAll(sourceCount);
      const sets = [];
      for (const [o, values] of [...this.changed].sort((a, b) => a[0] - b[0])) {
        if (!shown[o]) continue;
        values.forEach((value, c) => { if (value !== undefined) sets.push([o, c, value]); });
      }
      const removes = [];
      for (let o = 0; o < sourceCount; o++) if (!shown[o]) removes.push(o);
      return { sets, removes, inserts };
    }
  }

  // How many digits follow the point of a number's text ("12.50": 2).
  function decimalsOf(text) {
    const found = /^[+-]?\d*\.(\d*)/.exec(text);
    return found ? found[1].length : 0;
  }

  // `value` with `decimals` digits after the point, never "-0.00".
  function fixed(value, decimals) {
    const text = value.toFixed(Math.min(decimals, 100));
    return /^-[0.]*$/.test(text) ? text.slice(1) : text;
  }

  const editors = new Map(); // a file's path: the editor of its last section
  let lastUsed = null;

  // The editor of one file's section. ask(message, transfer) sends the
  // worker a request and resolves to its answer; file: the worker's id of
  // the file's bytes.
  class Editor {
    constructor(section, path, file, ask) {
      this.section = section;
      this.path = path;
      this.file = file;
      this.ask = ask;
      this.map = section.objtableMap;
      this.table = section.objtableTable;
      this.state = this.map.state;
      this.objects = new Objects(this.state.data);
      this.backed = false; // whether the view's data reads through this.objects
      this.done = []; // the changes made, the last last
      this.undone = [];
      this.column = 0; // the column Enter edits
      this.ghosts = []; // where a drag last drew its marker, drawn over at the change it makes
      this.queue = Promise.resolve(); // one change at a time, in the order asked
      this.bar();
      this.listen();
      this.update();
    }

    bar() {
      const bar = element("div", "edit-bar");
      const button = (name, label, title, action) => {
        const node = element("button", `objtable-${name}`, label);
        node.type = "button";
        node.title = title;
        node.addEventListener("click", () => { lastUsed = this; action(); });
        bar.append(node);
        return node;
      };
      this.undoButton = button("undo", "Undo", "Undo the last change (Ctrl+Z)", () => this.undo());
      this.redoButton = button("redo", "Redo", "Redo the change undone (Ctrl+Shift+Z)", () => this.redo());
      this.deleteButton = button("delete", "Delete", "Delete the selected object (Delete)", () => this.remove());
      this.duplicateButton = button("duplicate", "Duplicate", "A copy of the selected object after it", () => this.duplicate());
      this.saveButton = button("save", "Save map", "The map with its changes, downloaded (Ctrl+S)", () => {
        this.save().catch(() => {}); // a refusal is shown in the bar
      });
      this.unsaved = element("span", "unsaved");
      this.message = element("p", "edit-message");
      this.message.setAttribute("role", "status");
      bar.append(this.unsaved);
      this.section.querySelector(".panes").before(bar, this.message);
    }

    listen() {
      const table = this.table.table;
      table.addEventListener("dblclick", (event) => {
        const cell = event.target.closest("td[data-row]");
        if (!cell || cell.querySelector("input")) return;
        this.column = FIELDS.indexOf(cell.dataset.field);
        this.markColumn();
        this.open(Number(cell.dataset.row), this.column);
      });
      table.addEventListener("keydown", (event) => {
        if (event.target !== table || event.altKey || event.ctrlKey || event.metaKey) return;
        lastUsed = this;
        if (event.key === "ArrowLeft" || event.key === "ArrowRight") {
          this.column = Math.min(WIDTH - 1, Math.max(0, this.column + (event.key === "ArrowLeft" ? -1 : 1)));
          this.markColumn();
        } else if (event.key === "Enter" && this.state.selected >= 0) {
          this.open(this.state.selected, this.column);
        } else if (event.key === "Delete" && this.state.selected >= 0) {
          this.remove();
        } else {
          return;
        }
        event.preventDefault();
      });
      this.section.addEventListener("focusin", () => { lastUsed = this; });
      this.state.on("select", () => { this.markColumn(); this.update(); this.prepare(); });
      this.state.on("filter", () => this.markColumn());
      this.dragging();
    }

    // An object selected may be changed next: the worker opens the file's
    // source for the writer now (a large map's takes a second or two),
    // not at every file read (it holds the whole document).
    prepare() {
      if (this.prepared === this.file) return;
      this.prepared = this.file;
      this.ask({ edit: "open", file: this.file }, [], false);
    }

    // The cell Enter edits, marked on the selected row.
    markColumn() {
      for (const node of this.table.body.querySelectorAll("td.active")) node.classList.remove("active");
      if (this.state.selected < 0) return;
      const cell = this.cell(this.state.selected, this.column);
      if (cell) cell.classList.add("active");
    }

    cell(row, column) {
      return this.table.body.querySelector(`td[data-row="${row}"][data-field="${FIELDS[column]}"]`);
    }

    // The edit box in the cell: the value as text; Enter keeps what it
    // holds (unless the writer refuses it: its reason shown, the box left
    // open), Escape or leaving it cancels.
    open(row, column) {
      const cell = this.cell(row, column);
      if (!cell) return;
      const shown = cell.textContent;
      const box = element("input", "cell-editor");
      box.value = decode(this.objects.raw(row, column));
      box.setAttribute("aria-label", `${COLUMNS[column]} of object ${row}`);
      cell.replaceChildren(box);
      box.focus();
      box.select();
      let closed = false;
      const close = (text) => {
        if (closed) return;
        closed = true;
        if (cell.isConnected) cell.textContent = text;
        this.table.table.focus({ preventScroll: true });
      };
      box.addEventListener("keydown", (event) => {
        event.stopPropagation(); // the table's keys are not the box's
        if (event.key === "Escape") {
          event.preventDefault();
          this.say("");
          close(shown);
        } else if (event.key === "Enter") {
          event.preventDefault();
          this.change(row, column, box.value).then((reason) => {
            if (reason === null) close(decode(this.objects.raw(row, column)));
            else box.classList.add("refused");
          });
        }
      });
      box.addEventListener("blur", () => setTimeout(() => { if (document.activeElement !== box) close(shown); }, 0));
    }

    // Object `row`'s `column` as `text` (as typed), through the writer's
    // escaping and check: null when made (or nothing to change), else the
    // writer's reason, shown in the bar.
    change(row, column, text) {
      const run = async () => {
        if (!(row >= 0 && row < this.objects.count) || !(column >= 0 && column < WIDTH)) return "no such object or field";
        const before = this.objects.raw(row, column);
        if (text === decode(before)) return null; // nothing changed
        const answer = await this.ask({ edit: "check", file: this.file, object: this.objects.objectOf(row), field: column, text });
        if (answer.value === before) return null;
        if (answer.reason) {
          this.say(`${COLUMNS[column]} of object ${row} not changed: ${answer.reason}`, "refused");
          return answer.reason;
        }
        this.say("");
        this.make({ kind: "set", row, values: [[column, before, answer.value]] });
        return null;
      };
      return (this.queue = this.queue.then(run, run));
    }

    say(text, className = "") {
      this.message.textContent = text;
      this.message.className = `edit-message ${className}`;
    }

    remove() {
      const row = this.state.selected;
      if (row < 0) return;
      this.make({ kind: "remove", row, entry: this.objects.originOf(row) });
    }

    duplicate() {
      const row = this.state.selected;
      if (row < 0) return;
      this.make({ kind: "insert", row: row + 1, entry: this.objects.copyOf(row) });
    }

    // A change made, the ones undone forgotten.
    make(change) {
      this.apply(change, true);
      this.done.push(change);
      this.undone = [];
      this.update();
    }

    undo() { this.step(this.done, this.undone, false); }
    redo() { this.step(this.undone, this.done, true); }

    // The last change of `from` undone (or made again), moved to `to`.
    step(from, to, forward) {
      const change = from.pop();
      if (!change) return;
      this.apply(change, forward);
      to.push(change);
      this.update();
    }

    // A change made (forward) or undone, then shown.
    apply(change, forward) {
      const objects = this.objects;
      if (change.kind === "set") {
        for (const [column, before, after] of change.values) objects.setRaw(change.row, column, forward ? after : before);
        this.showValues(change.row, change.values.map(([column]) => column));
        return;
      }
      const adding = (change.kind === "insert") === forward;
      if (adding) objects.put(change.row, change.entry);
      else objects.take(change.row);
      // Selected: the object added, or the one now where it was.
      this.showAll(adding ? change.row : Math.min(change.row, objects.count - 1));
    }

    // The view's data made anew from the objects now (their count or their
    // players or types changed), its filters, sort and view kept.
    showAll(selected) {
      this.backed = true;
      this.replaceData(new FileData(this.objects.columns()), selected);
    }

    replaceData(data, selected) {
      const { state, map, table } = this;
      const old = state.data;
      const group = state.group >= 0 ? data.players.indexOf(old.players[state.group]) : -1;
      const kind = state.kind >= 0 ? data.types.indexOf(old.types[state.kind]) : -1;
      state.data = map.data = table.data = data;
      state.group = group;
      state.kind = kind;
      state.selected = map.pinned = selected;
      table.changed();
      state.tell("data");
      state.filter({});
      state.select(state.visible(selected) ? selected : -1, "edit");
    }

    // The view's data, read through this.objects, before the first change
    // shown in place: the source's, its positions copied (a change sets
    // them), its values' caches left behind.
    back() {
      if (this.backed) return;
      const { state, map, table } = this, base = state.data;
      const data = Object.assign(Object.create(FileData.prototype), base);
      data.columns = { ...base.columns, rawOf: (row, column) => this.objects.raw(row, column) };
      data.x = base.x.slice();
      data.y = base.y.slice();
      data.angle = base.angle.slice();
      data.raws = data.searchText = null;
      state.data = map.data = table.data = data;
      this.backed = true;
    }

    // Values of one object changed: its cells, its place on the map, its
    // tip; the whole view only where its player or type changed.
    showValues(row, columns) {
      if (columns.includes(0) || columns.includes(4)) {
        this.showAll(row);
        return;
      }
      this.back();
      const data = this.state.data, map = this.map;
      const wasPlaced = Number.isFinite(data.x[row]) && Number.isFinite(data.y[row]);
      const was = [map.screenX(data.x[row]), map.screenY(data.y[row])];
      for (const column of columns) {
        const value = this.objects.raw(row, column);
        if (NUMERIC[column]) [null, data.x, data.y, data.angle][column][row] = number(value);
        if (data.raws) data.raws[WIDTH * row + column] = value;
        const cell = this.cell(row, column);
        if (cell && !cell.querySelector("input")) cell.textContent = decode(value);
      }
      data.placed += (Number.isFinite(data.x[row]) && Number.isFinite(data.y[row])) - wasPlaced;
      data.searchText = null;
      if (this.state.shown) this.state.filter({});
      const now = [map.screenX(data.x[row]), map.screenY(data.y[row])];
      const placed = Number.isFinite(data.x[row]) && Number.isFinite(data.y[row]);
      if (this.state.selected === row) {
        if (placed) map.show(row, ...now); // its values, where it is now
        else map.tip.hidden = true;
      }
      // A position or an arrow: the map drawn again about where the marker
      // was (and, after a drag, where the drag last drew it) and is now.
      if (columns.some((column) => NUMERIC[column])) map.drawAround([was, now, ...this.ghosts.splice(0)]);
    }

    // Buttons enabled as they can act, the unsaved changes counted.
    update() {
      const some = this.state.selected >= 0;
      this.undoButton.disabled = this.done.length === 0;
      this.redoButton.disabled = this.undone.length === 0;
      this.deleteButton.disabled = this.duplicateButton.disabled = !some;
      const n = this.done.length;
      this.unsaved.textContent = n === 0 ? "No unsaved changes" : `${counted(n, "unsaved change", "unsaved changes")}`;
      this.section.dataset.unsaved = String(n);
      // The file list's count of its objects, as they are now.
      const summary = document.querySelector(`a[href="#${this.section.id}"] + .summary`);
      if (summary) summary.textContent = ` ${counted(this.objects.count, "object", "objects")}`;
    }

    // The selected marker dragged to a new place: pressed within reach of
    // it, the map's own pan and click left out; written on release with as
    // many decimals as each value had.
    dragging() {
      const map = this.map, canvas = map.canvas;
      let drag = null;
      const point = (event) => {
        const box = canvas.getBoundingClientRect();
        return [event.clientX - box.left, event.clientY - box.top];
      };
      canvas.addEventListener("pointerdown", (event) => {
        const row = this.state.selected;
        if (row < 0 || event.button !== 0) return;
        const data = this.state.data;
        const [px, py] = point(event);
        const dx = map.screenX(data.x[row]) - px, dy = map.screenY(data.y[row]) - py;
        if (!(dx * dx + dy * dy <= GRAB_PX * GRAB_PX)) return;
        event.stopImmediatePropagation();
        lastUsed = this;
        canvas.setPointerCapture(event.pointerId);
        drag = { row, px, py, x: data.x[row], y: data.y[row], offsetX: dx, offsetY: dy, moved: false, frame: 0,
                 drawnAt: [px + dx, py + dy] };
      }, true);
      const worldAt = (px, py) => [map.centreX + (px + drag.offsetX - map.width / 2) / map.scale,
                                   map.centreY - (py + drag.offsetY - map.height / 2) / map.scale];
      canvas.addEventListener("pointermove", (event) => {
        if (!drag) return;
        event.stopImmediatePropagation();
        const [px, py] = point(event);
        if (Math.abs(px - drag.px) + Math.abs(py - drag.py) > MOVED_PX) drag.moved = true;
        if (!drag.moved) return;
        const data = this.state.data;
        [data.x[drag.row], data.y[drag.row]] = worldAt(px, py);
        map.tip.hidden = true;
        if (!drag.frame) {
          drag.frame = requestAnimationFrame(() => {
            if (!drag) return;
            drag.frame = 0;
            const at = [map.screenX(data.x[drag.row]), map.screenY(data.y[drag.row])];
            map.drawAround([drag.drawnAt, at]);
            drag.drawnAt = at;
          });
        }
      }, true);
      const end = (event) => {
        if (!drag) return;
        event.stopImmediatePropagation();
        const { row, moved, frame } = drag;
        if (frame) cancelAnimationFrame(frame);
        const data = this.state.data;
        data.x[row] = drag.x;
        data.y[row] = drag.y;
        const [x, y] = worldAt(...point(event));
        const drawnAt = drag.drawnAt;
        drag = null;
        if (!moved || event.type === "pointercancel") {
          map.selected(row, "map");
          return;
        }
        const values = [POS_X, POS_Y].map((column, k) => {
          const before = this.objects.raw(row, column);
          return [column, before, fixed(k === 0 ? x : y, decimalsOf(before))];
        }).filter(([, before, after]) => before !== after);
        if (values.length === 0) { map.selected(row, "map"); return; }
        this.ghosts.push(drawnAt);
        // Behind any change still being checked, so that rows stay as it saw them.
        const move = () => this.make({ kind: "set", row, values });
        this.queue = this.queue.then(move, move);
      };
      canvas.addEventListener("pointerup", end, true);
      canvas.addEventListener("pointercancel", end, true);
    }

    // The new container, made by the writer in the worker, downloaded under
    // the file's name; then read back and shown as the file now holds it,
    // the changes counted from there. Resolves to its bytes.
    save() {
      const run = async () => {
        this.say("Saving…");
        performance.mark("objtable-save-start");
        const answer = await this.ask({ edit: "save", file: this.file, changes: this.objects.edits() });
        if (!answer.bytes) {
          this.say(`Not saved: ${answer.reason}`, "refused");
          throw new Error(answer.reason);
        }
        performance.mark("objtable-save-written", { detail: answer.timing });
        const bytes = answer.bytes;
        const link = document.createElement("a");
        link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
        link.download = this.path;
        link.click();
        setTimeout(() => URL.revokeObjectURL(link.href), 0);
        const reading = await this.ask({ file: new Blob([bytes]) }, [], true);
        if (reading.result.outcome !== "Table") {
          this.say(`Saved, but the saved file does not read: ${reading.result.message}`, "refused");
          return bytes;
        }
        this.ask({ edit: "close", file: this.file }, [], false);
        this.file = reading.id;
        const base = new FileData(reading.columns);
        this.objects = new Objects(base);
        this.backed = false;
        this.done = [];
        this.undone = [];
        const selected = Math.min(this.state.selected, base.count - 1);
        this.replaceData(base, selected);
        this.update();
        this.say(`Saved ${this.path}: ${counted(base.count, "object", "objects")}, ${counted(bytes.length, "byte", "bytes")}.`);
        return bytes;
      };
      return (this.queue = this.queue.then(run, run));
    }
  }

  // Keys anywhere on the page, for the editor last used (in a text box,
  // the box's own): Ctrl+Z undoes, Ctrl+Shift+Z (or Ctrl+Y) redoes, Ctrl+S
  // saves.
  function keys(event) {
    if (!lastUsed || !(event.ctrlKey || event.metaKey) || event.altKey) return;
    if (event.target.closest && event.target.closest("input, textarea, select")) return;
    const key = event.key.toLowerCase();
    if (key === "z" && !event.shiftKey) lastUsed.undo();
    else if ((key === "z" && event.shiftKey) || key === "y") lastUsed.redo();
    else if (key === "s") lastUsed.save().catch(() => {});
    else return;
    event.preventDefault();
  }

  let listening = false;
  function attach(section, path, file, ask) {
    if (!listening) {
      listening = true;
      document.addEventListener("keydown", keys);
      // Closing or leaving the page with changes not saved asks first.
      window.addEventListener("beforeunload", (event) => {
        if ([...editors.values()].some((editor) => editor.done.length > 0)) {
          event.preventDefault();
          event.returnValue = "";
        }
      });
    }
    const editor = new Editor(section, path, file, ask);
    editors.set(path, editor);
    lastUsed ||= editor;
    return editor;
  }

  const of = (path) => {
    const editor = editors.get(path);
    if (!editor) throw new Error(`no map ${path} on the page`);
    return editor;
  };

  return {
    attach,
    FIELDS,
    Objects, // for the tests
    // The contract's calls: a change as the cell editor makes it (row as
    // data-row, field as data-field, text as typed), and the save.
    change: async (path, row, field, text) => of(path).change(row, FIELDS.indexOf(field), text),
    save: async (path) => of(path).save(),
  };
})();
