// The columns worker: the view's columns of one reading's values, made
// beside the reading worker while it reads on (a comparison's later file
// while the earlier one is read). The page's assembler puts the view's
// values.js and columns.js before this.
"use strict";
onmessage = (event) => {
  const columns = ObjtableColumns.columnsOf(event.data.values, event.data.count);
  postMessage(columns, ObjtableColumns.transfer(columns));
};
