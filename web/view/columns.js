// objtable page view: a file's values in columns, from the reader's bytes
// (the drop page's worker) or from rows of strings (the Python command's
// page). Needs values.js. MIT licence.
"use strict";

const ObjtableColumns = (() => {
  const { COLUMNS, number } = ObjtableValues;
  const WIDTH = COLUMNS.length;
  const POS_X = COLUMNS.indexOf("PosX"), POS_Y = COLUMNS.indexOf("PosY");
  const ORIENTATION = COLUMNS.indexOf("Orientation"), PLAYER = COLUMNS.indexOf("Player");
  const TYPE = COLUMNS.indexOf("Type");

  // The distinct values of one column of the reader's bytes, numbered in
  // order of first appearance: found by a hash of their bytes, compared with
  // the first of each, so that no string is made per row (types are mostly
  // longer than a player's few bytes).
  class Distinct {
    constructor(values) {
      this.values = values;
      this.buckets = new Map(); // hash: the indices of the values with it
      this.begins = [];
      this.ends = [];
      this.text = new TextDecoder();
      this.keys = [];
    }

    index(begin, end) {
      const values = this.values;
      let hash = 0x811c9dc5 ^ (end - begin);
      for (let at = begin; at < end; at++) hash = Math.imul(hash ^ values[at], 0x01000193);
      let bucket = this.buckets.get(hash);
      if (bucket === undefined) this.buckets.set(hash, (bucket = []));
      for (const k of bucket) if (this.same(k, begin, end)) return k;
      const k = this.keys.length;
      bucket.push(k);
      this.begins.push(begin);
      this.ends.push(end);
      this.keys.push(this.text.decode(values.subarray(begin, end)));
      return k;
    }

    same(k, begin, end) {
      const values = this.values, first = this.begins[k];
      if (this.ends[k] - first !== end - begin) return false;
      for (let at = 0; at < end - begin; at++) if (values[first + at] !== values[begin + at]) return false;
      return true;
    }
  }

  // A file's values in columns, made from the NUL-ended UTF-8 values the
  // reader gives (six a row) where they arrive (the drop page's worker): the
  // bytes with where each value starts, the numbers parsed, the players as
  // indices in order of first appearance, the types
  // likewise. Typed arrays move between threads
  // without a copy (`transfer` lists them); strings are made only for the
  // rows shown and the values searched or sorted.
  function columnsOf(values, count) {
    const n = count * WIDTH;
    const starts = new Uint32Array(n + 1);
    for (let at = 0, k = 0; k < n; at++) if (values[at] === 0) starts[++k] = at + 1;
    const x = new Float64Array(count), y = new Float64Array(count), angle = new Float64Array(count);
    const player = new Int32Array(count), type = new Int32Array(count);
    const keys = new Map(), playerKeys = [];
    const types = new Distinct(values);
    const text = new TextDecoder();
    for (let i = 0; i < count; i++) {
      const first = WIDTH * i;
      type[i] = types.index(starts[first + TYPE], starts[first + TYPE + 1] - 1);
      x[i] = numberAt(values, starts[first + POS_X], starts[first + POS_X + 1] - 1);
      y[i] = numberAt(values, starts[first + POS_Y], starts[first + POS_Y + 1] - 1);
      angle[i] = numberAt(values, starts[first + ORIENTATION], starts[first + ORIENTATION + 1] - 1);
      // A short ASCII player is looked up by a number made of its bytes
      // (one past each byte, so that no two differ only by NULs), any
      // other by its text.
      const begin = starts[first + PLAYER], end = starts[first + PLAYER + 1] - 1;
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
    return { count, values, starts, x, y, angle, player, playerKeys, type, typeKeys: types.keys };
  }

  // The same columns from the parts the WebAssembly module makes as it
  // reads (web/wasm/objtable_wasm.js): the numbers it leaves (NaN, listed in
  // `unparsed` by value index) go through numberAt here, and players whose
  // bytes differ but whose text is the same become one, as columnsOf keys
  // them by text.
  function columnsOfParts(values, count, parts) {
    const { starts, x, y, angle, type, player, typeFirsts, playerFirsts, unparsed } = parts;
    const numbers = [x, y, angle], text = new TextDecoder();
    for (const k of unparsed) {
      numbers[(k % WIDTH) - POS_X][(k - (k % WIDTH)) / WIDTH] = numberAt(values, starts[k], starts[k + 1] - 1);
    }
    const keyOf = (k) => text.decode(values.subarray(starts[k], starts[k + 1] - 1));
    const typeKeys = Array.from(typeFirsts, keyOf);
    const playerKeys = [], merged = new Int32Array(playerFirsts.length), seen = new Map();
    playerFirsts.forEach((k, i) => {
      const key = keyOf(k);
      let index = seen.get(key);
      if (index === undefined) {
        seen.set(key, (index = playerKeys.length));
        playerKeys.push(key);
      }
      merged[i] = index;
    });
    if (playerKeys.length < playerFirsts.length) for (let i = 0; i < count; i++) player[i] = merged[player[i]];
    return { count, values, starts, x, y, angle, player, playerKeys, type, typeKeys };
  }

  const transfer = (columns) => [columns.values, columns.starts, columns.x, columns.y, columns.angle, columns.player,
                                 columns.type].map((a) => a.buffer);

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
    const player = new Int32Array(count), type = new Int32Array(count);
    const keys = new Map(), typeKeys = new Map();
    for (let i = 0; i < count; i++) {
      const row = rows[i];
      let k = typeKeys.get(row[TYPE]);
      if (k === undefined) typeKeys.set(row[TYPE], (k = typeKeys.size));
      type[i] = k;
      x[i] = number(row[POS_X]);
      y[i] = number(row[POS_Y]);
      angle[i] = number(row[ORIENTATION]);
      let index = keys.get(row[PLAYER]);
      if (index === undefined) keys.set(row[PLAYER], (index = keys.size));
      player[i] = index;
    }
    return { count, rows, x, y, angle, player, playerKeys: [...keys.keys()], type, typeKeys: [...typeKeys.keys()] };
  }

  return { columnsOf, columnsOfParts, columnsOfRows, transfer };
})();
