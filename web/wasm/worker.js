// The page's worker: reads each file it is sent with the WebAssembly module
// and sends the reading back as the view's columns, their typed arrays moved,
// not copied, so the page's thread only draws. The page puts the module's
// loader, the wrapper, the view (for its columns) and the module's bytes
// before this.
"use strict";
const ready = ObjtableWasm.create(() => ObjtableModule({ wasmBinary: objtableWasmBinary() }));
ready.then((reader) => postMessage({ ready: true, library: reader.libraryVersion, zlib: reader.zlibVersion }));
onmessage = async (event) => {
  const { id, file } = event.data;
  const reader = await ready;
  let result;
  try {
    result = reader.read(new Uint8Array(await file.arrayBuffer()));
  } catch (error) {
    result = { outcome: "OpenFailed", message: `could not open file: ${error && error.message}`, count: 0,
               values: new Uint8Array(0) };
  }
  if (result.outcome !== "Table") {
    postMessage({ id, result }, [result.values.buffer]);
    return;
  }
  const columns = ObjtableView.columnsOf(result.values, result.count);
  delete result.values;
  postMessage({ id, result, columns }, ObjtableView.transfer(columns));
};
