// objtable page view: the map, a canvas drawn from one file's data, with
// wheel zoom, drag pan, a reset, and the values of the object nearest the
// pointer shown while hovered; a click or tap selects that object (in the
// table too). Markers take the colour and shape of their player or type.
// Needs values.js, elements.js, file_data.js, view_state.js and
// map_geometry.js. MIT licence.
//
// Orientation convention (the Python plot and the README say the same):
// y grows upwards (PosY larger is higher on the map, as on a mathematical
// plot); an Orientation of 0 degrees points along +x (to the right, east)
// and angles turn counter-clockwise, so 90 points up (+y), 180 left, 270 down.
"use strict";

const ObjtableMapView = (() => {
  const { COLUMNS } = ObjtableValues;
  const { element } = ObjtableElements;
  const { PALETTE, SHAPES } = ObjtableFileData;
  const { MapGeometry, ARROW_PX } = ObjtableMapGeometry;
  const SMALL_MARKERS = 5000; // up to this many, markers as paths; past it, set pixel by pixel (cheaper)
  const ARROWS_MAX = 2000; // more arrows in view than this would hide the markers
  const STRIPES = 16;
  const RADIUS = 4.5;

  // A marker of SHAPES[shape] about (sx, sy) added to a path, about as
  // large as a circle of radius r.
  function addMarker(path, shape, sx, sy, r) {
    switch (SHAPES[shape]) {
      case "circle":
        path.moveTo(sx + r, sy);
        path.arc(sx, sy, r, 0, 2 * Math.PI);
        return;
      case "square":
        path.rect(sx - 0.9 * r, sy - 0.9 * r, 1.8 * r, 1.8 * r);
        return;
      case "diamond":
        path.moveTo(sx, sy - 1.25 * r);
        path.lineTo(sx + 1.25 * r, sy);
        path.lineTo(sx, sy + 1.25 * r);
        path.lineTo(sx - 1.25 * r, sy);
        path.closePath();
        return;
      default: { // a triangle, pointing up or down
        const d = SHAPES[shape] === "triangle" ? 1 : -1;
        path.moveTo(sx, sy - d * 1.3 * r);
        path.lineTo(sx + 1.2 * r, sy + d * 0.8 * r);
        path.lineTo(sx - 1.2 * r, sy + d * 0.8 * r);
        path.closePath();
      }
    }
  }

  // The same shapes as pixel masks of a box 2 half wide: for each shape, the
  // pixels' offsets from the centre (dx, dy) and as one index step.
  function masks(half, width) {
    const inside = [
      (u, v) => u * u + v * v <= 1,
      (u, v) => Math.abs(u) <= 0.85 && Math.abs(v) <= 0.85,
      (u, v) => v <= 0.7 && Math.abs(u) <= (v + 1) / 1.7,
      (u, v) => Math.abs(u) + Math.abs(v) <= 1.05,
      (u, v) => v >= -0.7 && Math.abs(u) <= (1 - v) / 1.7,
    ];
    return inside.map((test) => {
      const dxs = [], dys = [], steps = [];
      for (let dy = -half; dy < half; dy++) {
        for (let dx = -half; dx < half; dx++) {
          if (!test((dx + 0.5) / half, (dy + 0.5) / half)) continue;
          dxs.push(dx);
          dys.push(dy);
          steps.push(dy * width + dx);
        }
      }
      return { dxs: Int32Array.from(dxs), dys: Int32Array.from(dys), steps: Int32Array.from(steps) };
    });
  }

  class MapView extends MapGeometry {
    constructor(data, host, state) {
      super();
      this.data = data;
      this.state = state;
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
      this.near = null; // while drawAround draws: whether a marker at a canvas point is drawn
      this.drawn = 0; // objects drawn in view, and whether their arrows were
      this.arrowsDrawn = false;
      this.listen();
      this.resize();
      this.fit();
      state.on("filter", () => this.draw());
      state.on("colour", () => this.draw());
      state.on("select", (row, from) => this.selected(row, from));
    }

    // The canvas fills its box, whose size the style gives (most of the window).
    resize() {
      const width = Math.max(200, Math.round(this.host.clientWidth || 640));
      const height = Math.max(200, Math.round(this.host.clientHeight || 400));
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
        if (Math.round(this.host.clientWidth) === this.width && Math.round(this.host.clientHeight) === this.height) return;
        const worldX = this.centreX, worldY = this.centreY;
        this.resize();
        this.centreX = worldX;
        this.centreY = worldY;
        this.draw();
      });
    }

    // The view that shows every placed object, with a margin.
    fit() {
      this.fitTo(this.data.x, this.data.y);
    }

    visible(i) {
      return this.state.visible(i);
    }

    draw() {
      const context = this.canvas.getContext("2d");
      context.setTransform(this.ratio, 0, 0, this.ratio, 0, 0);
      context.clearRect(0, 0, this.width, this.height);
      this.grid(context);
      const round = this.data.placed <= SMALL_MARKERS;
      const inView = round ? this.paths(context) : this.pixels(context);
      // Past a few thousand objects in view the arrows only cover the
      // markers: they are drawn once zooming in has left fewer.
      this.drawn = inView;
      this.arrowsDrawn = inView <= ARROWS_MAX;
      if (this.arrowsDrawn) this.arrows(context);
      if (this.pinned >= 0 && this.visible(this.pinned)) this.ring(context, this.pinned);
    }

    // The map drawn again only about `points` (canvas pixels; where a
    // marker was and is now), as draw() draws it there: a moved marker
    // leaves the rest of a large map as it was. What it counts in view is
    // left as the last whole draw counted it.
    drawAround(points) {
      const reach = ARROW_PX + 2 * RADIUS + 4; // a marker, its arrow and its ring
      const boxes = points.filter(([px, py]) => Number.isFinite(px) && Number.isFinite(py));
      if (boxes.length === 0) return;
      const context = this.canvas.getContext("2d");
      context.save();
      context.setTransform(this.ratio, 0, 0, this.ratio, 0, 0);
      context.beginPath();
      // Boxes on whole device pixels: a clip's edge is then not blended.
      const ratio = this.ratio, whole = (v) => Math.round(v * ratio) / ratio;
      for (const [px, py] of boxes) context.rect(whole(px - reach), whole(py - reach), whole(2 * reach), whole(2 * reach));
      context.clip();
      context.clearRect(0, 0, this.width, this.height);
      this.grid(context);
      // Only the objects whose marker or arrow reaches into a box.
      this.near = (sx, sy) => {
        for (const [px, py] of boxes) if (Math.abs(sx - px) < 2 * reach && Math.abs(sy - py) < 2 * reach) return true;
        return false;
      };
      try {
        if (this.data.placed <= SMALL_MARKERS) {
          this.paths(context);
        } else {
          // Those rows found in one pass in row order, by world ranges (a
          // few comparisons a row), then set in paint order.
          const { x, y } = this.data, ranks = [], rank = this.paintRank();
          const ranges = Float64Array.from(boxes.flatMap(([px, py]) => [
            this.centreX + (px - 2 * reach - this.width / 2) / this.scale, this.centreX + (px + 2 * reach - this.width / 2) / this.scale,
            this.centreY - (py + 2 * reach - this.height / 2) / this.scale, this.centreY - (py - 2 * reach - this.height / 2) / this.scale]));
          // All the ranges' span first: most rows lie outside it.
          let minX = Infinity, maxX = -Infinity, minY = Infinity, maxY = -Infinity;
          for (let b = 0; b < ranges.length; b += 4) {
            minX = Math.min(minX, ranges[b]), maxX = Math.max(maxX, ranges[b + 1]);
            minY = Math.min(minY, ranges[b + 2]), maxY = Math.max(maxY, ranges[b + 3]);
          }
          for (let i = 0; i < x.length; i++) {
            const xi = x[i];
            if (!(xi >= minX && xi <= maxX)) continue;
            const yi = y[i];
            if (!(yi >= minY && yi <= maxY)) continue;
            for (let b = 0; b < ranges.length; b += 4) {
              if (xi >= ranges[b] && xi <= ranges[b + 1] && yi >= ranges[b + 2] && yi <= ranges[b + 3]) { ranks.push(rank[i]); break; }
            }
          }
          // The image only as large as the boxes (in device pixels): the
          // canvas outside them is clipped.
          const sides = (values, extent) => [Math.max(0, Math.floor((Math.min(...values) - reach) * ratio)),
                                             Math.min(extent, Math.ceil((Math.max(...values) + reach) * ratio))];
          const [left, right] = sides(boxes.map(([px]) => px), this.canvas.width);
          const [top, bottom] = sides(boxes.map(([, py]) => py), this.canvas.height);
          const order = this.paintOrder();
          if (left < right && top < bottom) {
            this.pixels(context, Int32Array.from(ranks).sort().map((k) => order[k]), { left, top, width: right - left, height: bottom - top });
          }
        }
        if (this.arrowsDrawn) this.arrows(context);
      } finally {
        this.near = null;
      }
      if (this.pinned >= 0 && this.visible(this.pinned)) this.ring(context, this.pinned);
      context.restore();
    }

    // Markers as paths filled in one pass, a few fills however many objects
    // there are: per player (or type) and per stripe of the rows, the
    // stripes drawn in turn so that no player always covers the others on a
    // crowded map. Gives how many are in view.
    paths(context) {
      const { x, y } = this.data;
      const group = this.state.groups();
      let inView = 0;
      const stripes = Math.min(STRIPES, Math.max(1, x.length));
      // Paths made only for the players a stripe holds: a file may give
      // every object a player of its own.
      const markers = Array.from({ length: stripes }, () => new Map());
      for (let i = 0; i < x.length; i++) {
        if (!this.visible(i)) continue;
        const sx = this.screenX(x[i]), sy = this.screenY(y[i]);
        if (!this.onScreen(sx, sy) || (this.near && !this.near(sx, sy))) continue;
        inView++;
        const stripe = markers[Math.floor((i * stripes) / x.length)];
        let marker = stripe.get(group[i]);
        if (!marker) stripe.set(group[i], (marker = new Path2D()));
        addMarker(marker, this.data.shape(group[i]), sx, sy, RADIUS);
      }
      for (const stripe of markers) {
        for (const [g, path] of [...stripe].sort((a, b) => a[0] - b[0])) {
          context.fillStyle = this.data.colour(g);
          context.fill(path);
        }
      }
      return inView;
    }

    // Markers set pixel by pixel in an image laid over the grid, in the
    // order the paths would be filled (stripe, then player): filling a path
    // of a million squares took seconds, this some milliseconds.
    // rows: the rows to set, in paint order (drawAround's); all by default.
    // region: the part of the canvas (device pixels) drawn; all by default.
    pixels(context, rows = null, region = null) {
      const { x, y } = this.data;
      const group = this.state.groups();
      const order = rows || this.paintOrder();
      const { left, top, width, height } = region || { left: 0, top: 0, width: this.canvas.width, height: this.canvas.height };
      const ratio = this.ratio;
      const image = new ImageData(width, height);
      const pixels = new Uint32Array(image.data.buffer);
      const colours = Uint32Array.from(PALETTE, (_, g) => {
        const value = parseInt(this.data.colour(g).slice(1), 16); // RGBA bytes, read as one little-endian word
        return (0xff << 24 | (value & 0xff) << 16 | (value & 0xff00) | value >>> 16) >>> 0;
      });
      const half = Math.max(2, Math.round(2.5 * ratio));
      const shapes = masks(half, width);
      // Each group's colour and mask (data.shape's), found once: a draw
      // sets a million markers.
      const groups = this.state.keys().length;
      const colourOf = Uint32Array.from({ length: groups }, (_, g) => colours[g % colours.length]);
      const shapeOf = Array.from({ length: groups }, (_, g) => shapes[Math.floor(g / colours.length) % shapes.length]);
      // screenX, screenY and onScreen, inlined.
      const midX = this.width / 2, midY = this.height / 2, centreX = this.centreX, centreY = this.centreY;
      const scale = this.scale, right = this.width + ARROW_PX, bottom = this.height + ARROW_PX;
      const shown = this.state.shown, near = this.near; // the state's visible(), inlined
      let inView = 0;
      for (let k = 0; k < order.length; k++) {
        const i = order[k];
        if (shown !== null && shown[i] !== 1) continue;
        const sx = midX + (x[i] - centreX) * scale, sy = midY - (y[i] - centreY) * scale;
        if (!(sx > -ARROW_PX && sx < right && sy > -ARROW_PX && sy < bottom) || (near && !near(sx, sy))) continue;
        inView++;
        const g = group[i];
        const colour = colourOf[g];
        const shape = shapeOf[g];
        const steps = shape.steps;
        const px = Math.round(sx * ratio) - left, py = Math.round(sy * ratio) - top;
        if (px >= half && px + half <= width && py >= half && py + half <= height) {
          const at = py * width + px;
          for (let k = 0; k < steps.length; k++) pixels[at + steps[k]] = colour;
        } else {
          for (let k = 0; k < steps.length; k++) {
            const cx = px + shape.dxs[k], cy = py + shape.dys[k];
            if (cx >= 0 && cx < width && cy >= 0 && cy < height) pixels[cy * width + cx] = colour;
          }
        }
      }
      const layer = (this.layer ||= document.createElement("canvas"));
      layer.width = width;
      layer.height = height;
      layer.getContext("2d").putImageData(image, 0, 0);
      context.save();
      context.setTransform(1, 0, 0, 1, 0, 0);
      context.drawImage(layer, left, top);
      context.restore();
      return inView;
    }

    // The rows by stripe, then player (or type), then row: made once per
    // file and colouring, a counting sort within each stripe (a stripe is a
    // run of rows).
    paintOrder() {
      const by = this.state.colourBy;
      const orders = (this.data.paintOrder ||= {});
      if (orders[by]) return orders[by];
      const group = this.state.groups();
      const n = group.length, players = this.state.keys().length;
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
      return (orders[by] = order);
    }

    // Each row's place in paintOrder(), made once per file and colouring.
    paintRank() {
      const key = `${this.state.colourBy} rank`;
      const orders = (this.data.paintOrder ||= {});
      if (orders[key]) return orders[key];
      const order = this.paintOrder(), rank = new Int32Array(order.length);
      for (let k = 0; k < order.length; k++) rank[order[k]] = k;
      return (orders[key] = rank);
    }

    arrows(context) {
      const { x, y, angle } = this.data;
      const group = this.state.groups();
      const arrows = new Map();
      for (let i = 0; i < x.length; i++) {
        if (!this.visible(i) || !Number.isFinite(angle[i])) continue;
        const sx = this.screenX(x[i]), sy = this.screenY(y[i]);
        if (!this.onScreen(sx, sy) || (this.near && !this.near(sx, sy))) continue;
        const radians = angle[i] * Math.PI / 180;
        let path = arrows.get(group[i]);
        if (!path) arrows.set(group[i], (path = new Path2D()));
        path.moveTo(sx, sy);
        path.lineTo(sx + ARROW_PX * Math.cos(radians), sy - ARROW_PX * Math.sin(radians));
      }
      context.lineWidth = 1.5;
      arrows.forEach((path, g) => {
        context.strokeStyle = this.data.colour(g);
        context.stroke(path);
      });
    }

    // Light grid lines at round world coordinates, about every 90 pixels, labelled.
    grid(context) {
      const { xs, ys } = this.gridLines();
      const label = (value) => String(Number(value.toPrecision(12)));
      context.save();
      context.strokeStyle = "#e4e4e4";
      context.fillStyle = "#888";
      context.lineWidth = 1;
      context.font = "11px sans-serif";
      context.beginPath();
      for (const value of xs) {
        const sx = Math.round(this.screenX(value)) + 0.5;
        context.moveTo(sx, 0);
        context.lineTo(sx, this.height);
        context.fillText(label(value), sx + 2, this.height - 4);
      }
      for (const value of ys) {
        const sy = Math.round(this.screenY(value)) + 0.5;
        context.moveTo(0, sy);
        context.lineTo(this.width, sy);
        context.fillText(label(value), 2, sy - 2);
      }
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

    // The selection made here or in the table: ringed, its values shown, and
    // brought into view when the table chose an object off the map's view.
    selected(row, from) {
      this.pinned = row;
      const placed = row >= 0 && Number.isFinite(this.data.x[row]) && Number.isFinite(this.data.y[row]);
      if (!placed) {
        this.tip.hidden = true;
        this.draw();
        return;
      }
      let sx = this.screenX(this.data.x[row]), sy = this.screenY(this.data.y[row]);
      if (from !== "map" && !(sx >= 0 && sx <= this.width && sy >= 0 && sy <= this.height)) {
        this.centreX = this.data.x[row];
        this.centreY = this.data.y[row];
        sx = this.screenX(this.data.x[row]);
        sy = this.screenY(this.data.y[row]);
      }
      this.show(row, sx, sy);
      this.draw();
    }

    // The shown object nearest to (px, py) in canvas pixels, within reach.
    nearest(px, py) {
      return this.nearestTo(this.data.x, this.data.y, px, py, (i) => this.visible(i));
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
        this.zoomAt(px, py, Math.exp(-event.deltaY * 0.0015));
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
            this.panFrom(drag, px - drag.px, py - drag.py);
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
          // A tap or click selects the object under it (its values pinned),
          // or nothing.
          const hit = this.nearest(px, py);
          this.state.select(hit, "map");
          if (hit >= 0) this.show(hit, px, py);
        }
        drag = null;
      });
      canvas.addEventListener("pointerleave", () => {
        if (this.pinned < 0 && !drag) this.tip.hidden = true;
      });
    }
  }

  return { MapView, ARROWS_MAX };
})();
