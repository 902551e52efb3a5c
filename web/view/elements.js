// objtable page view: the elements it makes and the counts it writes.
// Every value from a file is set with textContent, never as markup. MIT licence.
"use strict";

const ObjtableElements = (() => {
  function element(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  const counted = (n, one, many) => `${n.toLocaleString("en")} ${n === 1 ? one : many}`;

  return { element, counted };
})();
