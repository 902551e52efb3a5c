// objtable page view: a list of files at the top, then per file its map and
// its table. Plain browser JavaScript with no dependency and no build step;
// defines one global, ObjtableView. MIT licence.
//
// Orientation convention (the Python plot and the README say the same):
// y grows upwards (PosY larger is higher on the map, as on a mathematical
// plot); an Orientation of 0 degrees points along +x (to the right, east)
// and angles turn counter-clockwise, so 90 points up (+y), 180 left, 270 down.
//
// Every value from a file is set with textContent, never as markup; no
// inline event handler and no eval, so the page's Content-Security-Policy
// can allow its inline code by hash alone.
"use strict";

const ObjtableView = (() => {
  const COLUMNS = ["Type", "PosX", "PosY", "Orientation", "Player", "Name"];
  const PAGE_ROWS = 1000;
  const SMALL_MARKERS = 5000; // up to this many, round markers; past it, squares (cheaper to fill)
  const ARROW_PX = 10;
  const STRIPES = 16;
  const HOVER_PX = 8;
  const MAX_GRID_LINES = 200; // about 90 px apart, far more than any canvas holds
  // Colours by player, in the order of the players (the same ten colours as
  // the Python plot's default cycle, so both pictures agree).
  const PALETTE = ["#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                   "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"];

  const NUMBER = /^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$/;
  const INTEGER = /^[+-]?\d+$/;
  const REFERENCE = /&(lt|gt|amp|quot|apos|#[0-9]+|#x[0-9a-fA-F]+);/g;
  const NAMED = { lt: "<", gt: ">", amp: "&", quot: "\"", apos: "'" };

  // The five named references and character references, one pass left to
  // right; anything else (an unknown name, a code point out of range or a
  // surrogate) stays as written.
  function decode(text) {
    if (text.indexOf("&") < 0) return text;
    return text.replace(REFERENCE, (whole, body) => {
      if (body[0] !== "#") return NAMED[body];
      const code = body[1] === "x" ? parseInt(body.slice(2), 16) : parseInt(body.slice(1), 10);
      if (!(code >= 1 && code <= 0x10ffff) || (code >= 0xd800 && code <= 0xdfff)) return whole;
      return String.fromCodePoint(code);
    });
  }

  function number(text) {
    return NUMBER.test(text) ? Number(text) : NaN;
  }

  function element(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  const counted = (n, one, many) => `${n.toLocaleString("en")} ${n === 1 ? one : many}`;

  // Players in order: integers numerically first, then other values by text.
  function playerOrder(keys) {
    return keys.sort((a, b) => {
      const ia = INTEGER.test(a), ib = INTEGER.test(b);
      if (ia && ib) return Number(a) - Number(b) || (a < b ? -1 : a > b ? 1 : 0);
      if (ia !== ib) return ia ? -1 : 1;
      return a < b ? -1 : a > b ? 1 : 0;
    });
  }

  // A file's values in columns, made from the NUL-ended UTF-8 values the
  // reader gives (six a row) where they arrive (the drop page's worker): the
  // bytes with where each value starts, the numbers parsed, the players as
  // indices in order of first appearance. Typed arrays move between threads
  // without a copy (`transfer` lists them); strings are made only for the
  // rows shown and the values searched or sorted.
  function columnsOf(values, count) {
    const n = count * COLUMNS.length;
    const starts = new Uint32Array(n + 1);
    for (let at = 0, k = 0; k < n; at++) if (values[at] === 0) starts[++k] = at + 1;
    const x = new Float64Array(count), y = new Float64Array(count), angle = new Float64Array(count);
    const player = new Int32Array(count);
    const keys = new Map(), playerKeys = [];
    const text = new TextDecoder();
    for (let i = 0; i < count; i++) {
      const first = 6 * i;
      x[i] = numberAt(values, starts[first + 1], starts[first + 2] - 1);
      y[i] = numberAt(values, starts[first + 2], starts[first + 3] - 1);
      angle[i] = numberAt(values, starts[first + 3], starts[first + 4] - 1);
      // A short ASCII player is looked up by a number made of its bytes
      // (one past each byte, so that no two differ only by NULs), any
      // other by its text.
      const begin = starts[first + 4], end = starts[first + 5] - 1;
      let code = end - begin <= 6 ? 0 : -1;
      for (let at = begin; code >= 0 && at < end; at++) code = values[at] < 0x80 ? code * 129 + values[at] + 1 : -1;
      const key = code >= 0 ? code : text.decode(values.subarray(begin, end));
      let index = keys.get(key);
      if (index === undefined) {
        index = keys.size;
        keys.set(key, index);
        playerKeys.push(code >= 0 ? String.fromCharCode.apply(null, values.subarray(begin, end)) : key);
      }
      player[i] = index;
    }
    return { count, values, starts, x, y, angle, player, playerKeys };
  }

  const transfer = (columns) => [columns.values, columns.starts, columns.x, columns.y, columns.angle, columns.player].map((a) => a.buffer);

  // number() of the bytes [begin, end): plain decimals of up to 15 digits
  // exactly (one division of two exact doubles rounds correctly, as Number
  // does), anything else through the text.
  function numberAt(bytes, begin, end) {
    let at = begin, negative = false;
    if (at < end && (bytes[at] === 0x2b || bytes[at] === 0x2d)) negative = bytes[at++] === 0x2d;
    let mantissa = 0, digits = 0, scale = 1, point = false, plain = at < end;
    for (; at < end; at++) {
      const b = bytes[at];
      if (b >= 0x30 && b <= 0x39) {
        mantissa = mantissa * 10 + (b - 0x30);
        digits++;
        if (point) scale *= 10;
      } else if (b === 0x2e && !point) {
        point = true;
      } else {
        plain = false;
        break;
      }
    }
    if (plain && digits > 0 && digits <= 15) return negative ? -(mantissa / scale) : mantissa / scale;
    for (at = begin; at < end; at++) if (bytes[at] >= 0x80) return NaN; // the rule is ASCII only
    return number(String.fromCharCode.apply(null, bytes.subarray(begin, end)));
  }

  // The same columns from rows of strings (the Python command's page).
  function columnsOfRows(rows) {
    const count = rows.length;
    const x = new Float64Array(count), y = new Float64Array(count), angle = new Float64Array(count);
    const player = new Int32Array(count);
    const keys = new Map();
    for (let i = 0; i < count; i++) {
      const row = rows[i];
      x[i] = number(row[1]);
      y[i] = number(row[2]);
      angle[i] = number(row[3]);
      let index = keys.get(row[4]);
      if (index === undefined) keys.set(row[4], (index = keys.size));
      player[i] = index;
    }
    return { count, rows, x, y, angle, player, playerKeys: [...keys.keys()] };
  }

  // One file's data with the parsed columns the map and the sort need.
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
      if (this.raws) return this.raws[6 * row + column];
      const k = 6 * row + column;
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

  // The map: a canvas with wheel zoom, drag pan, a reset, and the values of
  // the object nearest the pointer shown while hovered (or after a tap).
  class MapView {
    constructor(data, host, filter) {
      this.data = data;
      this.filter = filter; // the group shown, or -1 for all
      this.host = host;
      this.canvas = element("canvas");
      this.canvas.setAttribute("aria-label", "map of the objects' positions");
      this.tip = element("div", "tip");
      this.tip.hidden = true;
      const reset = element("button", "reset", "Reset view");
      reset.type = "button";
      reset.addEventListener("click", () => { this.fit(); this.draw(); });
      host.append(this.canvas, this.tip, reset);
      this.pinned = -1;
      this.listen();
      this.resize();
      this.fit();
    }

    resize() {
      const width = Math.max(200, Math.round(this.host.clientWidth || 640));
      const height = Math.max(200, Math.round(Math.min(440, width * 0.5)));
      const ratio = window.devicePixelRatio || 1;
      this.width = width;
      this.height = height;
      this.canvas.width = Math.round(width * ratio);
      this.canvas.height = Math.round(height * ratio);
      this.canvas.style.width = `${width}px`;
      this.canvas.style.height = `${height}px`;
      this.ratio = ratio;
    }

    // Resized in the next frame, not inside the observer's callback: the new
    // height would otherwise be a change the observer cannot deliver.
    follow() {
      if (this.following) return;
      this.following = true;
      requestAnimationFrame(() => {
        this.following = false;
        if (Math.round(this.host.clientWidth) === this.width) return;
        this.resize();
        this.draw();
      });
    }

    // The view that shows every placed object, with a margin.
    fit() {
      const { x, y } = this.data;
      let minX = Infinity, maxX = -Infinity, minY = Infinity, maxY = -Infinity;
      for (let i = 0; i < x.length; i++) {
        if (!Number.isFinite(x[i]) || !Number.isFinite(y[i])) continue;
        if (x[i] < minX) minX = x[i];
        if (x[i] > maxX) maxX = x[i];
        if (y[i] < minY) minY = y[i];
        if (y[i] > maxY) maxY = y[i];
      }
      if (minX > maxX) { minX = -1; maxX = 1; minY = -1; maxY = 1; }
      const spanX = maxX - minX, spanY = maxY - minY;
      const margin = 2 * ARROW_PX + 8;
      const usableW = this.width - 2 * margin, usableH = this.height - 2 * margin;
      let scale = Math.min(spanX > 0 ? usableW / spanX : Infinity, spanY > 0 ? usableH / spanY : Infinity);
      if (!Number.isFinite(scale)) scale = 1;
      this.scale = scale;
      this.centreX = (minX + maxX) / 2;
      this.centreY = (minY + maxY) / 2;
    }

    screenX(worldX) { return this.width / 2 + (worldX - this.centreX) * this.scale; }
    screenY(worldY) { return this.height / 2 - (worldY - this.centreY) * this.scale; }

    visible(i) {
      return this.filter.group < 0 || this.data.group[i] === this.filter.group;
    }

    draw() {
      const context = this.canvas.getContext("2d");
      context.setTransform(this.ratio, 0, 0, this.ratio, 0, 0);
      context.clearRect(0, 0, this.width, this.height);
      this.grid(context);
      const round = this.data.placed <= SMALL_MARKERS;
      const inView = round ? this.paths(context) : this.squares(context);
      // Past a few thousand objects in view the arrows only cover the
      // markers: they are drawn once zooming in has left fewer.
      if (inView <= SMALL_MARKERS) this.arrows(context);
      if (this.pinned >= 0 && this.visible(this.pinned)) this.ring(context, this.pinned);
    }

    onScreen(sx, sy) {
      return sx > -ARROW_PX && sx < this.width + ARROW_PX && sy > -ARROW_PX && sy < this.height + ARROW_PX;
    }

    // Round markers as paths filled in one pass, a few fills however many
    // objects there are: per player and per stripe of the rows, the stripes
    // drawn in turn so that no player always covers the others on a crowded
    // map. Gives how many are in view.
    paths(context) {
      const { x, y, group } = this.data;
      const radius = 4;
      let inView = 0;
      const stripes = Math.min(STRIPES, Math.max(1, x.length));
      // Paths made only for the players a stripe holds: a file may give
      // every object a player of its own.
      const markers = Array.from({ length: stripes }, () => new Map());
      for (let i = 0; i < x.length; i++) {
        if (!this.visible(i)) continue;
        const sx = this.screenX(x[i]), sy = this.screenY(y[i]);
        if (!this.onScreen(sx, sy)) continue;
        inView++;
        const stripe = markers[Math.floor((i * stripes) / x.length)];
        let marker = stripe.get(group[i]);
        if (!marker) stripe.set(group[i], (marker = new Path2D()));
        marker.moveTo(sx + radius, sy);
        marker.arc(sx, sy, radius, 0, 2 * Math.PI);
      }
      for (const stripe of markers) {
        for (const [g, path] of [...stripe].sort((a, b) => a[0] - b[0])) {
          context.fillStyle = this.data.colour(g);
          context.fill(path);
        }
      }
      return inView;
    }

    // Square markers set pixel by pixel in an image laid over the grid, in
    // the order the paths would be filled (stripe, then player): filling a
    // path of a million squares took seconds, this some milliseconds.
    squares(context) {
      const { x, y, group } = this.data;
      const order = this.paintOrder();
      const width = this.canvas.width, height = this.canvas.height, ratio = this.ratio;
      const image = new ImageData(width, height);
      const pixels = new Uint32Array(image.data.buffer);
      const colours = Uint32Array.from(PALETTE, (hex) => {
        const value = parseInt(hex.slice(1), 16); // RGBA bytes, read as one little-endian word
        return (0xff << 24 | (value & 0xff) << 16 | (value & 0xff00) | value >>> 16) >>> 0;
      });
      const half = 2 * ratio;
      let inView = 0;
      for (let k = 0; k < order.length; k++) {
        const i = order[k];
        if (!this.visible(i)) continue;
        const sx = this.screenX(x[i]), sy = this.screenY(y[i]);
        if (!this.onScreen(sx, sy)) continue;
        inView++;
        const colour = colours[group[i] % colours.length];
        const left = Math.max(0, Math.round(sx * ratio - half)), right = Math.min(width, Math.round(sx * ratio + half));
        const top = Math.max(0, Math.round(sy * ratio - half)), bottom = Math.min(height, Math.round(sy * ratio + half));
        for (let row = top; row < bottom; row++) {
          for (let at = row * width + left, stop = row * width + right; at < stop; at++) pixels[at] = colour;
        }
      }
      const layer = (this.layer ||= document.createElement("canvas"));
      layer.width = width;
      layer.height = height;
      layer.getContext("2d").putImageData(image, 0, 0);
      context.save();
      context.setTransform(1, 0, 0, 1, 0, 0);
      context.drawImage(layer, 0, 0);
      context.restore();
      return inView;
    }

    // The rows by stripe, then player, then row: made once per file, a
    // counting sort within each stripe (a stripe is a run of rows).
    paintOrder() {
      if (this.data.paintOrder) return this.data.paintOrder;
      const { group } = this.data;
      const n = group.length, players = this.data.players.length;
      const stripes = Math.min(STRIPES, Math.max(1, n));
      const order = new Int32Array(n);
      const next = new Int32Array(players);
      for (let stripe = 0, begin = 0; stripe < stripes; stripe++) {
        let end = begin;
        while (end < n && Math.floor((end * stripes) / n) === stripe) end++;
        next.fill(0);
        for (let i = begin; i < end; i++) next[group[i]]++;
        for (let g = 0, at = begin; g < players; g++) { const c = next[g]; next[g] = at; at += c; }
        for (let i = begin; i < end; i++) order[next[group[i]]++] = i;
        begin = end;
      }
      return (this.data.paintOrder = order);
    }

    arrows(context) {
      const { x, y, angle } = this.data;
      const arrows = this.data.players.map(() => new Path2D());
      for (let i = 0; i < x.length; i++) {
        if (!this.visible(i) || !Number.isFinite(angle[i])) continue;
        const sx = this.screenX(x[i]), sy = this.screenY(y[i]);
        if (!this.onScreen(sx, sy)) continue;
        const radians = angle[i] * Math.PI / 180;
        arrows[this.data.group[i]].moveTo(sx, sy);
        arrows[this.data.group[i]].lineTo(sx + ARROW_PX * Math.cos(radians), sy - ARROW_PX * Math.sin(radians));
      }
      context.lineWidth = 1.5;
      arrows.forEach((path, g) => {
        context.strokeStyle = this.data.colour(g);
        context.stroke(path);
      });
    }

    // Light grid lines at round world coordinates, about every 90 pixels, labelled.
    grid(context) {
      const rough = 90 / this.scale;
      const power = Math.pow(10, Math.floor(Math.log10(rough)));
      const step = [1, 2, 5, 10].map((m) => m * power).find((candidate) => candidate >= rough) || 10 * power;
      if (!Number.isFinite(step) || step <= 0) return;
      const left = this.centreX - this.width / 2 / this.scale, right = this.centreX + this.width / 2 / this.scale;
      const bottom = this.centreY - this.height / 2 / this.scale, top = this.centreY + this.height / 2 / this.scale;
      const label = (value) => String(Number(value.toPrecision(12)));
      context.save();
      context.strokeStyle = "#e4e4e4";
      context.fillStyle = "#888";
      context.lineWidth = 1;
      context.font = "11px sans-serif";
      context.beginPath();
      // Lines are counted, never found by adding the step: far from the
      // origin, or zoomed in far, value + step can equal value.
      const each = (from, to, draw) => {
        const first = Math.ceil(from / step);
        for (let n = 0; n <= MAX_GRID_LINES && (first + n) * step <= to; n++) draw((first + n) * step);
      };
      each(left, right, (value) => {
        const sx = Math.round(this.screenX(value)) + 0.5;
        context.moveTo(sx, 0);
        context.lineTo(sx, this.height);
        context.fillText(label(value), sx + 2, this.height - 4);
      });
      each(bottom, top, (value) => {
        const sy = Math.round(this.screenY(value)) + 0.5;
        context.moveTo(0, sy);
        context.lineTo(this.width, sy);
        context.fillText(label(value), 2, sy - 2);
      });
      context.stroke();
      context.restore();
    }

    ring(context, i) {
      context.beginPath();
      context.arc(this.screenX(this.data.x[i]), this.screenY(this.data.y[i]), 7, 0, 2 * Math.PI);
      context.strokeStyle = "#000";
      context.lineWidth = 2;
      context.stroke();
    }

    unpin() {
      this.pinned = -1;
      this.tip.hidden = true;
    }

    // The shown object nearest to (px, py) in canvas pixels, within reach.
    nearest(px, py) {
      const { x, y } = this.data;
      let best = -1, bestDistance = HOVER_PX * HOVER_PX;
      for (let i = 0; i < x.length; i++) {
        const dx = this.screenX(x[i]) - px, dy = this.screenY(y[i]) - py;
        const distance = dx * dx + dy * dy;
        if (distance <= bestDistance && this.visible(i)) { best = i; bestDistance = distance; }
      }
      return best;
    }

    show(i, px, py) {
      if (i < 0) { this.tip.hidden = true; return; }
      const list = element("dl");
      COLUMNS.forEach((name, column) => {
        list.append(element("dt", "", name), element("dd", "", this.data.decodedValue(i, column)));
      });
      this.tip.replaceChildren(list);
      this.tip.hidden = false;
      const left = px + 12 + this.tip.offsetWidth > this.width ? px - 12 - this.tip.offsetWidth : px + 12;
      this.tip.style.left = `${Math.max(0, left)}px`;
      this.tip.style.top = `${Math.max(0, py + 12)}px`;
    }

    listen() {
      const canvas = this.canvas;
      const point = (event) => {
        const box = canvas.getBoundingClientRect();
        return [event.clientX - box.left, event.clientY - box.top];
      };
      let drag = null;
      let frame = 0;
      canvas.addEventListener("wheel", (event) => {
        event.preventDefault();
        const [px, py] = point(event);
        const worldX = this.centreX + (px - this.width / 2) / this.scale;
        const worldY = this.centreY - (py - this.height / 2) / this.scale;
        this.scale *= Math.exp(-event.deltaY * 0.0015);
        // Keep the world point under the pointer where it was.
        this.centreX = worldX - (px - this.width / 2) / this.scale;
        this.centreY = worldY + (py - this.height / 2) / this.scale;
        this.draw();
      }, { passive: false });
      canvas.addEventListener("pointerdown", (event) => {
        const [px, py] = point(event);
        drag = { px, py, centreX: this.centreX, centreY: this.centreY, moved: false };
        canvas.setPointerCapture(event.pointerId);
      });
      canvas.addEventListener("pointermove", (event) => {
        const [px, py] = point(event);
        if (drag) {
          if (Math.abs(px - drag.px) + Math.abs(py - drag.py) > 3) drag.moved = true;
          if (drag.moved) {
            this.centreX = drag.centreX - (px - drag.px) / this.scale;
            this.centreY = drag.centreY + (py - drag.py) / this.scale;
            this.tip.hidden = true;
            if (!frame) frame = requestAnimationFrame(() => { frame = 0; this.draw(); });
            return;
          }
        }
        if (this.pinned < 0) this.show(this.nearest(px, py), px, py);
      });
      canvas.addEventListener("pointerup", (event) => {
        const [px, py] = point(event);
        if (drag && !drag.moved) {
          // A tap or click pins the values of the object under it, or unpins.
          const hit = this.nearest(px, py);
          this.pinned = hit;
          this.show(hit, px, py);
          this.draw();
        }
        drag = null;
      });
      canvas.addEventListener("pointerleave", () => {
        if (this.pinned < 0 && !drag) this.tip.hidden = true;
      });
    }
  }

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
      const keys = parsed || Float64Array.from({ length: n }, (_, i) => number(raws[6 * i + column]));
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
          const k = 6 * i;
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

  function legend(data) {
    const list = element("ul", "legend");
    data.players.forEach((key, g) => {
      const item = element("li");
      const swatch = element("span", "swatch");
      swatch.style.backgroundColor = data.colour(g);
      item.append(swatch, element("span", "", `Player ${decode(key)} (${data.playerCounts[g].toLocaleString("en")})`));
      list.append(item);
    });
    const unplaced = data.count - data.placed;
    if (unplaced > 0) {
      list.append(element("li", "unplaced", `${counted(unplaced, "object", "objects")} not on the map: position not a number`));
    }
    return list;
  }

  function mount(root) {
    const files = element("ul", "objtable-files");
    const sections = element("div", "objtable-sections");
    root.replaceChildren(files, sections);
    let count = 0;
    // A map follows its box's width (a window resized, a scroll bar come).
    const resized = new ResizeObserver((entries) => entries.forEach((entry) => entry.target.objtableMap.follow()));

    function heading(section, id, path) {
      section.id = id;
      section.dataset.path = path;
      section.append(element("h2", "path", path));
    }

    // file: {path, rows} (rows of the six raw values as strings), or
    // {path, columns} (what columnsOf makes), or {path, error, message}.
    function add(file) {
      const id = `objtable-file-${++count}`;
      const item = element("li");
      const link = element("a", "path", file.path);
      link.href = `#${id}`;
      item.append(link);
      if (file.rows === undefined && file.columns === undefined) {
        item.className = "failed";
        item.append(element("span", "summary", ` failed: ${file.message}`));
        files.append(item);
        const section = element("section", "objtable-failure");
        heading(section, id, file.path);
        const message = element("p", "message");
        message.append(element("span", "error", file.error), document.createTextNode(": "), element("span", "reason", file.message));
        section.append(message);
        sections.append(section);
        return;
      }
      const data = new FileData(file.columns || columnsOfRows(file.rows));
      item.append(element("span", "summary", ` ${counted(data.count, "object", "objects")}`));
      files.append(item);
      const section = element("section", "objtable-file");
      heading(section, id, file.path);
      const mapHost = element("div", "map");
      section.append(mapHost);
      sections.append(section); // in the document before the map measures its width
      const filter = { group: -1 };
      const map = new MapView(data, mapHost, filter);
      section.append(legend(data), element("p", "map-note",
        "Arrows point along Orientation: 0° to the right (+x), angles turning counter-clockwise; y grows upwards " +
        `(arrows are drawn when at most ${SMALL_MARKERS.toLocaleString("en")} objects are in view). ` +
        "Wheel to zoom, drag to pan, hover or tap an object for its values."));
      new TableView(data, section, filter, () => { map.unpin(); map.draw(); });
      map.draw();
      section.objtableMap = map;
      mapHost.objtableMap = map;
      resized.observe(mapHost);
    }

    return {
      add,
      busy() { document.body.dataset.ready = "0"; },
      done() { document.body.dataset.ready = "1"; },
      // Where a row's marker is drawn, in client coordinates (null when it is
      // not on the map): lets tests and tools point at an object.
      locate(path, row) {
        const section = [...sections.children].find((node) => node.dataset.path === path && node.objtableMap);
        if (!section) return null;
        const map = section.objtableMap;
        if (!Number.isFinite(map.data.x[row]) || !Number.isFinite(map.data.y[row])) return null;
        const box = map.canvas.getBoundingClientRect();
        return { x: box.left + map.screenX(map.data.x[row]), y: box.top + map.screenY(map.data.y[row]) };
      },
    };
  }

  return { mount, decode, columnsOf, transfer, COLUMNS };
})();
