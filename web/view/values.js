// objtable page view: the six columns' names and the rules for a value's
// text: the number a value gives, the references it decodes to, the order
// of players. Plain browser JavaScript, no dependency; with the view's other
// files (web/view/scripts.txt, in order) it makes the global ObjtableView.
// MIT licence.
"use strict";

const ObjtableValues = (() => {
  // The table's column names, as the tool's header line gives them.
  const COLUMNS = ["Type", "PosX", "PosY", "Orientation", "Player", "Name"];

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

  // Players in order: integers numerically first, then other values by text.
  function playerOrder(keys) {
    return keys.sort((a, b) => {
      const ia = INTEGER.test(a), ib = INTEGER.test(b);
      if (ia && ib) return Number(a) - Number(b) || (a < b ? -1 : a > b ? 1 : 0);
      if (ia !== ib) return ia ? -1 : 1;
      return a < b ? -1 : a > b ? 1 : 0;
    });
  }

  return { COLUMNS, decode, number, playerOrder };
})();
