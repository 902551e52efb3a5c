// The page's worker: reads each file it is sent with the WebAssembly module
// and sends the reading back, its values' bytes moved, not copied. The page
// puts the module's loader, the wrapper and the module's bytes before this.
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
  try {
    postMessage({ id, result }, [result.values.buffer]);
  } catch (error) {
    // Every file is answered, or the page would wait for it forever.
    postMessage({ id, result: { outcome: "OpenFailed", message: `could not open file: ${error && error.message}`,
                                count: 0, values: new Uint8Array(0) } });
  }
};
