// objtable page view: the map, a canvas drawn from one file's data, with
// wheel zoom, drag pan, a reset, and the values of the object nearest the
// pointer shown while hovered (or after a tap). Needs values.js,
// elements.js, file_data.js and map_geometry.js. MIT licence.
//
// Orientation convention (the Python plot and the README say the same):
// y grows upwards (PosY larger is higher on the map, as on a mathematical
// plot); an Orientation of 0 degrees points along +x (to the right, east)
// and angles turn counter-clockwise, so 90 points up (+y), 180 left, 270 down.
"use strict";

const ObjtableMapView = (() => {
  const { COLUMNS } = ObjtableValues;
  const { element } = ObjtableElements;
  const { PALETTE } = ObjtableFileData;
  const { MapGeometry, ARROW_PX } = ObjtableMapGeometry;
  const SMALL_MARKERS = 5000; // up to this many, round markers; past it, squares (cheaper to fill)
  const STRIPES = 16;

  class MapView extends MapGeometry {
    constructor(data, host, filter) {
      super();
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
      this.fitTo(this.data.x, this.data.y);
    }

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

  return { MapView, SMALL_MARKERS };
})();
