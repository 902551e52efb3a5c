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

  // A second reader: this worker's own script in a worker of its own, with
  // its own module, so that a comparison reads its two files at once (one
  // module reads one file at a time), and that a file's columns are made
  // there while this worker reads it. The page sends the script as it
  // starts this worker (a worker may not start one from the page's own
  // address), and says it can read once both modules are ready. Its script
  // loads through this worker's event loop, which a reading holds: a
  // comparison waits until it runs.
  const SecondReaderName = "objtable-second-reader";
  const isSecondReader = self.name === SecondReaderName;
  if (isSecondReader) postMessage({ running: true });
  let secondReader = null;
  let secondRunning = Promise.resolve();  // resolves when it runs, or cannot
  let secondReady = Promise.resolve();  // resolves when its module is ready, or it cannot run
  let secondMakesColumns = false;  // its module is ready and it has not failed
  const secondWaiting = new Map();  // id: what to do with its answer
  let secondId = 0;
  function startSecondReader(source) {
    if (secondReader || isSecondReader) return;
    let running, ready;
    secondRunning = new Promise((resolve) => { running = resolve; });
    secondReady = new Promise((resolve) => { ready = resolve; });
    try {
      secondReader = new Worker(URL.createObjectURL(new Blob([source], { type: "text/javascript" })),
                                { name: SecondReaderName });
    } catch (error) {
      // A browser without workers in workers: this one reads alone.
      secondReader = null;
      running();
      ready();
      return;
    }
    secondReader.onmessage = (event) => {
      running();
      if ("ready" in event.data) {  // its module is ready, or could not be made
        secondMakesColumns = event.data.ready;
        ready();
      }
      const answer = secondWaiting.get(event.data.id);
      secondWaiting.delete(event.data.id);
      if (answer) answer(event.data);
    };
    // A worker that cannot run answers nothing: every wait ends, failed.
    secondReader.onerror = () => {
      secondMakesColumns = false;
      running();
      ready();
      for (const answer of secondWaiting.values()) answer(failure("the second reader could not run"));
      secondWaiting.clear();
    };
  }
  // The answer of the second reader to `message` (with `transfer`).
  function askSecond(message, transfer = []) {
    const id = secondId++;
    const answer = new Promise((resolve) => secondWaiting.set(id, resolve));
    secondReader.postMessage({ ...message, id }, transfer);
    return answer;
  }

  // A file's reading for the view, {result, columns, read} (columns null
  // unless its outcome is a table; `read` the time the reading ended, its
  // columns then awaited): read here, its values handed to the second
  // reader piece by piece as they come, which makes their columns
  // meanwhile, so that they are ready soon after the reading ends (making
  // them takes a third of the time of reading); read and made here alone
  // where there is no second reader, or it failed.
  async function readForView(bytes) {
    if (secondMakesColumns) {
      const result = reader.readInPieces(bytes, (piece, rows) => {
        secondReader.postMessage({ task: "columnsPiece", piece, rows }, [piece.buffer]);
      });
      const read = performance.now();
      const counted = result.outcome === "Table" || result.outcome === "DocumentError";
      const made = await askSecond({ task: "columnsDone", keep: counted });
      if (!counted) return { result, columns: null, read };
      if (made.columns) {
        result.values = made.columns.values;
        return { result, columns: result.outcome === "Table" ? made.columns : null, read };
      }
    }
    const result = reader.read(bytes, true);
    const read = performance.now();
    if (result.outcome !== "Table") return { result, columns: null, read };
    const columns = ObjtableColumns.columnsOfParts(result.values, result.count, result.parts);
    delete result.parts;
    return { result, columns, read };
  }

  // The columns the second reader makes of the first's pieces: the one
  // being made, or null.
  let making = null;
  // The reading of `file` by the second reader (or here, where there is
  // none), as read() gives it, or {failed}.
  function readElsewhere(file) {
    if (!secondReader) return bytesOf(file).then((bytes) => reader.read(bytes));
    const id = secondId++;
    const answer = new Promise((resolve) => secondWaiting.set(id, resolve));
    secondReader.postMessage({ task: "read", id, file });
    return answer;
  }

  const tasks = {
    // {before, after} (Files): each read once, the earlier one by the
    // second reader at the same time as the later one here, its rows then
    // taken into this module for the library's differences; the later
    // file's columns (its map), and of the earlier file only the rows the
    // differences name (a removed object's values, a moved one's old
    // place), as rows of six strings with their indices.
    async compare({ before, after }) {
      const started = performance.now();
      startColumnsWorker();
      if (secondRunning) await secondRunning;
      const earlier = readElsewhere(before);
      const bytes = await bytesOf(after);
      const opened = performance.now();
      let later = null;
      let earlierRead = null;
      let earlierAt = 0, laterAt = 0;
      const both = await reader.compareWith(earlier.then((reading) => {
        earlierAt = performance.now();
        earlierRead = reading;
        return reading.failed ? null : reading;
      }), bytes, (reading) => {
        laterAt = performance.now();
        if (reading.outcome === "Table") later = columnsElsewhere(reading.values, reading.count);
      });
      if (!both) return [failure("out of memory")];
      if (earlierRead.failed) return [earlierRead];
      const compared = performance.now();
      for (const [file, reading] of [[before, earlierRead], [after, both.after]]) {
        if (reading.outcome !== "Table") return [failure(`${file.name}: ${reading.message}`)];
      }
      const earlierRows = { count: earlierRead.count, ...rowsNamed(earlierRead.values, both.differences) };
      later = await later;
      if (!later) return [failure("the later file's columns could not be made")];
      // For timing tools: the worker's own steps, in milliseconds.
      const timing = { open: opened - started, compare: compared - opened, columns: performance.now() - compared,
                       later: laterAt - opened, earlier: earlierAt - opened };
      const answer = { before: earlierRows, after: later, differences: both.differences, timing };
      return [answer, [...ObjtableColumns.transfer(later), both.differences.values.buffer]];
    },
    // {piece, rows}: the next piece of values of the file the first reader
    // reads, its columns made at once (the second reader's task); answered
    // by columnsDone.
    columnsPiece({ piece, rows }) {
      if (!making) making = { maker: reader.columnMaker(), failed: false };
      try {
        if (!making.failed) making.failed = !making.maker.add(piece, rows);
      } catch (error) {
        making.failed = true;  // memory ran out here: the first reader makes them
      }
      return null;
    },
    // {keep}: the columns of the pieces since the last columnsDone, as the
    // view takes them ({columns}), or {failed} when memory ran out, or {}
    // when they are not kept (the reading failed).
    columnsDone({ keep }) {
      const done = making || { maker: reader.columnMaker(), failed: false };  // no rows: no pieces came
      making = null;
      const made = done.failed ? null : done.maker.done();
      if (!keep) return [{}];
      if (!made) return [failure("out of memory")];
      const columns = ObjtableColumns.columnsOfParts(made.values, made.count, made.parts);
      return [{ columns }, ObjtableColumns.transfer(columns)];
    },
    // {file}: its reading as read() gives it, the values moved (the second
    // reader's task).
    async read({ file }) {
      const reading = reader.read(await bytesOf(file));
      return [reading, [reading.values.buffer]];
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
  // Answers one task's message (none for a task that answers null); an
  // exception is an answer too, or the page would wait for it forever.
  async function run(readerReady, message) {
    reader = readerReady;
    let answered, answer, transfer = [];
    try {
      answered = await tasks[message.task](message);
      if (answered === null) return;
      [answer, transfer = []] = answered;
    } catch (error) {
      answer = failure(String(error && error.message));
    }
    postMessage({ id: message.id, ...answer }, transfer);
  }

  return {
    isSecondReader,
    run,
    startSecondReader,
    secondReady: () => secondReady,
    readForView: (readerReady, bytes) => {
      reader = readerReady;
      return readForView(bytes);
    },
  };
})();
