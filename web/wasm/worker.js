// The page's worker: reads each file it is sent with the WebAssembly module
// and sends the reading back as the view's columns, their typed arrays moved,
// not copied, so the page's thread only draws. The page puts the module's
// loader, the wrapper, the view's values.js and columns.js (ObjtableColumns)
// and the module's bytes before this.
"use strict";
const WarmUpReads = 500; // about 0.1 s; the first large read then takes a fifth less
const made = ObjtableWasm.create(() => ObjtableModule({ wasmBinary: objtableWasmBinary() }));
const ready = made.then((reader) => {
  const sample = objtableWarmUpFile();
  for (let i = 0; i < WarmUpReads; i++) reader.read(sample, true);
  return reader;
});
const readyMessage = (reader) => ({ ready: true, library: reader.libraryVersion, zlib: reader.zlibVersion });
if (ObjtableWorkerTasks.isSecondReader) {
  // Ready to its first reader as soon as its module is made: what it is
  // sent meanwhile waits for its warm-up, shorter than a large reading.
  // One whose module cannot be made says so: the first then reads alone.
  made.then((reader) => postMessage(readyMessage(reader)), () => postMessage({ ready: false }));
} else {
  // Ready once the second reader is too, when the page started it first.
  ready.then(async (reader) => {
    await ObjtableWorkerTasks.secondReady();
    postMessage(readyMessage(reader));
  }, () => postMessage({ ready: false }));
}
const writer = ready.then((reader) => ObjtableEditing.writerOf(reader.module));
// Each file is answered twice: its reading (the view's columns), then the
// check's findings, so that the table is drawn while the check runs.
onmessage = async (event) => {
  const { id, file } = event.data;
  if (event.data.task === "startSecondReader") return ObjtableWorkerTasks.startSecondReader(event.data.source);
  const reader = await ready;
  if (event.data.task) return ObjtableWorkerTasks.run(reader, event.data);  // worker_tasks.js
  if (event.data.edit) {
    ObjtableEditing.answer(await writer, event.data);
    return;
  }
  let result, columns = null;
  let bytes = null;
  const started = performance.now();
  let opened = started, read = started, made = started;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
    opened = performance.now();
    ({ result, columns, read } = await ObjtableWorkerTasks.readForView(reader, bytes));
    made = performance.now();
  } catch (error) {
    result = { outcome: "OpenFailed", message: `could not open file: ${error && error.message}`, count: 0,
               values: new Uint8Array(0) };
  }
  try {
    if (result.outcome !== "Table") {
      postMessage({ id, result }, [result.values.buffer]);
    } else {
      (await writer).keep(id, bytes);  // the source of its changes, opened when first checked
      delete result.values;
      // For timing tools: the worker's own steps, in milliseconds (the
      // columns are made as it reads, then awaited).
      const timing = { open: opened - started, read: read - opened, columns: made - read };
      postMessage({ id, result, columns, timing }, ObjtableColumns.transfer(columns));
    }
  } catch (error) {
    // Every file is answered, or the page would wait for it forever.
    postMessage({ id, result: { outcome: "OpenFailed", message: `could not open file: ${error && error.message}`,
                                count: 0, values: new Uint8Array(0) } });
  }
  const checked = performance.now();
  let findings = null;  // none to show
  try {
    if (bytes) findings = reader.check(bytes);
  } catch (error) {
    findings = null;
  }
  postMessage({ id, findings, timing: { check: performance.now() - checked } });
};
