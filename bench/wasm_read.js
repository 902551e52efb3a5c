// Under node: the drop page's WebAssembly reading of one file in one module,
// as the worker does it where it has no second reader to make the columns
// (the wrapper's read with the view's columns, after the worker's warm-up
// on a small file), round by round, with the module's own call
// (objtable_read_for_view, the bytes already in its memory) timed apart.
// The page's own reading, in two workers, is web_bench.py's to time.
// Usage: node bench/wasm_read.js MODULE.js FILE [ROUNDS] [WARM_UP_FILE]
// Run with --cpu-prof on a module linked with --profiling-funcs for where
// the time goes.
"use strict";
const fs = require("fs");
const path = require("path");
const wrapper = require("../web/wasm/objtable_wasm.js");

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function main() {
  const [modulePath, file, rounds = "5", warmUpFile] = process.argv.slice(2);
  const reader = await wrapper.create(require(path.resolve(modulePath)));
  const module = reader.module;
  if (warmUpFile) {
    const sample = fs.readFileSync(warmUpFile);
    for (let i = 0; i < 500; i++) reader.read(sample, true);
  }
  // OBJTABLE_PAUSE_MS: idle time after the warm-up (the engine's optimising
  // compiler works in the background meanwhile).
  await new Promise((resolve) => setTimeout(resolve, Number(process.env.OBJTABLE_PAUSE_MS || 0)));
  const bytes = new Uint8Array(fs.readFileSync(file));
  const whole = [], call = [], cpu = [];
  for (let round = 0; round < Number(rounds); round++) {
    let started = performance.now();
    const used = process.cpuUsage();
    const result = reader.read(bytes, true);
    whole.push(performance.now() - started);
    const { user, system } = process.cpuUsage(used);
    cpu.push((user + system) / 1000);
    if (result.outcome !== "Table") throw new Error(`${file}: ${result.message}`);
    const input = module._malloc(bytes.length);
    module.HEAPU8.set(bytes, input);
    started = performance.now();
    const reading = module._objtable_read_for_view(input, bytes.length);
    call.push(performance.now() - started);
    module._objtable_free(reading);
    module._free(input);
  }
  const show = (name, xs) => console.log(`${name}: median ${median(xs).toFixed(0)} ms (${xs.map((x) => x.toFixed(0)).join(" ")})`);
  show("read as the worker does", whole);
  show("objtable_read_for_view alone", call);
  show("read as the worker does, processor time (user and system, all threads)", cpu);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
