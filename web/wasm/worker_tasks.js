// The worker's tasks beside reading a file, each a message with a `task`
// and answered by its `id`: the comparison of two files, and the documents
// the page's document views show, held here (in the module's memory) while
// a view is open, so that the page's thread never holds a large map's text.
// The page puts this before worker.js.
"use strict";
const ObjtableWorkerTasks = (() => {
  const LongestLine = 2000;  // bytes of one line sent to the page; a longer one is cut
  const documents = new Map();  // key: the open document

  const bytesOf = async (file) => new Uint8Array(await file.arrayBuffer());
  const failure = (message) => ({ failed: message });

  // The rows of the earlier file that `differences` (the C interface's
  // rows: kind, before, ...) name: {indices, rows}, in index order, found in
  // one pass over the reading's NUL-ended values.
  function rowsNamed(values, differences) {
    const named = new Set();
    const fields = ObjtableWasm.rowsOf(differences.values, differences.count);
    for (const [, index] of fields) if (index !== "") named.add(Number(index));
    const indices = Int32Array.from(named).sort();
    const rows = [];
    const text = new TextDecoder();
    let ended = 0, at = 0; // values ended before `at`
    for (const wanted of indices) {
      for (const until = 6 * wanted; ended < until; at++) if (values[at] === 0) ended++;
      const row = [];
      for (let k = 0; k < 6; k++, ended++) {
        const end = values.indexOf(0, at);
        row.push(text.decode(values.subarray(at, end)));
        at = end + 1;
      }
      rows.push(row);
    }
    return { indices, rows };
  }

  // The columns of a reading's values, made in a worker of their own (the
  // view's columns.js alone, made when first needed) while this one goes
  // on: the values are moved there, and the columns back.
  // It is started before this worker reads (its script loads through this
  // worker's event loop, which a reading holds).
  let columnsWorker = null;
  const columnsWaiting = [];
  function startColumnsWorker() {
    if (columnsWorker) return;
    const source = objtableColumnsWorkerSource();  // the page puts it before this
    columnsWorker = new Worker(URL.createObjectURL(new Blob([source], { type: "text/javascript" })));
    columnsWorker.onmessage = (event) => columnsWaiting.shift()(event.data);
    // A worker that cannot run answers nothing: every wait ends, empty.
    columnsWorker.onerror = () => columnsWaiting.splice(0).forEach((resolve) => resolve(null));
  }
  function columnsElsewhere(values, count) {
    startColumnsWorker();
    const columns = new Promise((resolve) => columnsWaiting.push(resolve));
    columnsWorker.postMessage({ values, count }, [values.buffer]);
    return columns;
  }

  const tasks = {
    // {before, after} (Files): both read once, the library's differences,
    // the later file's columns (its map), and of the earlier file only the
    // rows the differences name (a removed object's values, a moved one's
    // old place), as rows of six strings with their indices.
    async compare({ before, after }) {
      const started = performance.now();
      startColumnsWorker();
      const bytes = await Promise.all([bytesOf(before), bytesOf(after)]);
      const opened = performance.now();
      let later = null;
      const both = reader.compareReadings(...bytes, true, (reading) => {
        if (reading.outcome === "Table") later = columnsElsewhere(reading.values, reading.count);
      });
      if (!both) return [failure("out of memory")];
      const compared = performance.now();
      for (const [file, reading] of [[before, both.before], [after, both.after]]) {
        if (reading.outcome !== "Table") return [failure(`${file.name}: ${reading.message}`)];
      }
      const earlier = { count: both.before.count, ...rowsNamed(both.before.values, both.differences) };
      later = await later;
      if (!later) return [failure("the later file's columns could not be made")];
      // For timing tools: the worker's own steps, in milliseconds.
      const timing = { open: opened - started, compare: compared - opened, columns: performance.now() - compared };
      const answer = { before: earlier, after: later, differences: both.differences, timing };
      return [answer, [...ObjtableColumns.transfer(later), both.differences.values.buffer]];
    },
    // {key, file}: the file's document opened (one replaced under the same
    // key): its line count and its objects' lines.
    async openDocument({ key, file }) {
      tasks.closeDocument({ key });
      const document = reader.openDocument(await bytesOf(file));
      if (!document) return [failure("out of memory")];
      if (document.message) {
        document.close();
        return [failure(document.message)];
      }
      documents.set(key, document);
      const objectLines = document.objectLines;
      document.objectLines = null;  // moved to the page
      return [{ lineCount: document.lineCount, objectLines }, [objectLines.buffer]];
    },
    // {key, first, count}: the text of those lines.
    lines({ key, first, count }) {
      const document = documents.get(key);
      return [document ? { first, lines: document.lines(first, count, LongestLine) } : failure("the document is closed")];
    },
    closeDocument({ key }) {
      const document = documents.get(key);
      if (document) document.close();
      documents.delete(key);
      return [{}];
    },
  };

  let reader = null;
  // Answers one task's message; an exception is an answer too, or the page
  // would wait for it forever.
  async function run(readerReady, message) {
    reader = readerReady;
    let answer, transfer = [];
    try {
      [answer, transfer = []] = await tasks[message.task](message);
    } catch (error) {
      answer = failure(String(error && error.message));
    }
    postMessage({ id: message.id, ...answer }, transfer);
  }

  return { run };
})();
