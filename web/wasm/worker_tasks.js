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

  const tasks = {
    // {before, after} (Files): both read once, their columns, and the
    // library's differences.
    async compare({ before, after }) {
      const both = reader.compareReadings(await bytesOf(before), await bytesOf(after));
      if (!both) return [failure("out of memory")];
      for (const [file, reading] of [[before, both.before], [after, both.after]]) {
        if (reading.outcome !== "Table") return [failure(`${file.name}: ${reading.message}`)];
      }
      const sides = [both.before, both.after].map((r) => ObjtableColumns.columnsOf(r.values, r.count));
      const answer = { before: sides[0], after: sides[1], differences: both.differences };
      return [answer, [...sides.flatMap(ObjtableColumns.transfer), both.differences.values.buffer]];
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
