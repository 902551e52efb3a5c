// objtable page view: the map's geometry, from world coordinates to the
// canvas and back: the view that fits the objects, zoom about a point, the
// object nearest a point, the grid's lines. y grows upwards on the map.
// MIT licence.
"use strict";

const ObjtableMapGeometry = (() => {
  const ARROW_PX = 10;
  const HOVER_PX = 8;
  const GRID_PX = 90;
  const MAX_GRID_LINES = 200; // about 90 px apart, far more than any canvas holds

  // A width × height view centred on (centreX, centreY), `scale` pixels a unit.
  class MapGeometry {
    constructor() {
      this.width = 0;
      this.height = 0;
      this.scale = 1;
      this.centreX = 0;
      this.centreY = 0;
    }

    // The view that shows every placed object of x, y, with a margin.
    fitTo(x, y) {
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

    // Zoomed by `factor` about the canvas point (px, py), which keeps the
    // world point under it.
    zoomAt(px, py, factor) {
      const worldX = this.centreX + (px - this.width / 2) / this.scale;
      const worldY = this.centreY - (py - this.height / 2) / this.scale;
      this.scale *= factor;
      this.centreX = worldX - (px - this.width / 2) / this.scale;
      this.centreY = worldY + (py - this.height / 2) / this.scale;
    }

    // Centred where `from` was, moved by (dx, dy) canvas pixels.
    panFrom(from, dx, dy) {
      this.centreX = from.centreX - dx / this.scale;
      this.centreY = from.centreY + dy / this.scale;
    }

    // Near enough to the canvas for a marker or its arrow to show.
    onScreen(sx, sy) {
      return sx > -ARROW_PX && sx < this.width + ARROW_PX && sy > -ARROW_PX && sy < this.height + ARROW_PX;
    }

    // The object i of x, y with accept(i) nearest to (px, py) in canvas
    // pixels, within reach; -1 when none is.
    nearestTo(x, y, px, py, accept) {
      let best = -1, bestDistance = HOVER_PX * HOVER_PX;
      for (let i = 0; i < x.length; i++) {
        const dx = this.screenX(x[i]) - px, dy = this.screenY(y[i]) - py;
        const distance = dx * dx + dy * dy;
        if (distance <= bestDistance && accept(i)) { best = i; bestDistance = distance; }
      }
      return best;
    }

    // Grid lines at round world coordinates, about every 90 pixels: the
    // world values of the vertical ones (xs) and the horizontal ones (ys).
    gridLines() {
      const rough = GRID_PX / this.scale;
      const power = Math.pow(10, Math.floor(Math.log10(rough)));
      const step = [1, 2, 5, 10].map((m) => m * power).find((candidate) => candidate >= rough) || 10 * power;
      if (!Number.isFinite(step) || step <= 0) return { xs: [], ys: [] };
      const left = this.centreX - this.width / 2 / this.scale, right = this.centreX + this.width / 2 / this.scale;
      const bottom = this.centreY - this.height / 2 / this.scale, top = this.centreY + this.height / 2 / this.scale;
      // Lines are counted, never found by adding the step: far from the
      // origin, or zoomed in far, value + step can equal value.
      const each = (from, to) => {
        const values = [];
        const first = Math.ceil(from / step);
        for (let n = 0; n <= MAX_GRID_LINES && (first + n) * step <= to; n++) values.push((first + n) * step);
        return values;
      };
      return { xs: each(left, right), ys: each(bottom, top) };
    }
  }

  return { MapGeometry, ARROW_PX };
})();
