// The drop page: files dropped on it or picked are each read in a worker
// by the WebAssembly build of the library, then handed to the shared view.
// A table can be saved as CSV or JSON lines, made in the page, and edited
// and saved as a map (editor.js, the writer in the worker).
"use strict";
(() => {
  const view = ObjtableView.mount(document.getElementById("objtable"));
  view.busy();
  window.objtableView = view;
  view.change = ObjtableEditor.change; // (path, row, field, text): the cell editor's change
  view.save = ObjtableEditor.save; // (path): "Save map"; resolves to the new container's bytes
  const source = document.getElementById("objtable-worker-source").textContent;
  const worker = new Worker(URL.createObjectURL(new Blob([source], { type: "text/javascript" })));
  // Its second reader, from the same script, makes each file's columns
  // while the worker reads it, and reads a comparison's earlier file.
  worker.postMessage({ task: "startSecondReader", source });
  const status = document.getElementById("objtable-status");
  const picker = document.getElementById("objtable-pick");
  const waiting = new Map();  // id: what to do with its reading
  const checking = new Map();  // id: what to do with its findings (a file read for its section)
  let nextId = 0;
  // A request to the worker, resolving to its answer (none for some
  // editing requests: `answered` false).
  function ask(message, transfer = [], answered = true) {
    const id = nextId++;
    const answer = answered ? new Promise((resolve) => waiting.set(id, resolve)) : null;
    worker.postMessage({ ...message, id }, transfer);
    return answer;
  }
  let pending = 0;
  let shown = Promise.resolve();  // sections appear in the order the files came
  const compareMode = ObjtableCompareView.modeSwitch(document.querySelector(".objtable-drop"));

  // The comparison of two files, in its section after those before it.
  function compare(before, after) {
    view.busy();
    performance.mark("objtable-compare-start");
    const answer = ask({ task: "compare", before, after });
    ++pending;
    shown = shown.then(() => answer).then((message) => {
      performance.mark("objtable-compare-answered", { detail: message.timing });
      ObjtableCompareView.add(document.querySelector("#objtable .objtable-sections"), before.name, after.name, message);
      performance.mark("objtable-compare-shown");
      if (--pending === 0) requestAnimationFrame(() => view.done());
    });
  }

  worker.onmessage = (event) => {
    const message = event.data;
    if (message.ready) {
      status.textContent = `objtable ${message.library} (WebAssembly, zlib ${message.zlib}): drop files here or pick them. Nothing leaves this page.`;
      view.done();
      performance.mark("objtable-ready");  // for timing tools: the page can read
      return;
    }
    // A file's findings follow its reading; no one waits for those of a
    // file read again after a save.
    const answers = message.findings !== undefined ? checking : waiting;
    if (answers.has(message.id)) answers.get(message.id)(message);
    answers.delete(message.id);
  };

  const Columns = ObjtableView.COLUMNS;
  const csvField = (v) => (/[",\r\n]/.test(v) ? `"${v.replace(/"/g, "\"\"")}"` : v);
  const formats = {
    csv: (rows) => [Columns, ...rows].map((row) => row.map(csvField).join(",")).join("\r\n") + "\r\n",
    jsonl: (rows) => rows.map((row) => JSON.stringify(Object.fromEntries(Columns.map((c, i) => [c, row[i]])))).join("\n") + "\n",
  };

  // columns: the view's columns of a reading; rows made when saved.
  function saveButtons(section, name, columns) {
    const bar = document.createElement("p");
    bar.className = "objtable-save";
    for (const [format, label, type] of [["csv", "Save CSV", "text/csv"], ["jsonl", "Save JSON lines", "application/x-ndjson"]]) {
      const button = document.createElement("button");
      button.type = "button";
      button.className = `save-${format}`;
      button.textContent = label;
      button.addEventListener("click", () => {
        const link = document.createElement("a");
        link.href = URL.createObjectURL(new Blob([formats[format](ObjtableWasm.rowsOf(columns.values, columns.count))], { type }));
        link.download = `${name.replace(/\.[^.]*$/, "")}.${format}`;
        link.click();
        setTimeout(() => URL.revokeObjectURL(link.href), 0);
      });
      bar.append(button);
    }
    section.querySelector("h2").after(bar);
  }

  // Where a document error is, as the command says it: " (line 12, column
  // 7, object 3)"; nothing for any other failure.
  function placeOf(result) {
    if (result.outcome !== "DocumentError" || !result.line) return "";
    const object = result.object >= 0 ? `, object ${result.object}` : "";
    return ` (line ${result.line}, column ${result.column}${object})`;
  }

  // Marks for timing tools: where a file's time goes.
  // Under the file's name: how many findings the check made, and each with
  // its line, column, kind and message (text, never markup).
  function showFindings(section, findings) {
    if (!findings) return;
    const box = document.createElement("div");
    box.className = "findings";
    const count = document.createElement("p");
    count.className = "finding-count";
    count.textContent = findings.length === 1 ? "1 finding" : `${findings.length} findings`;
    box.append(count);
    if (findings.length > 0) {
      const list = document.createElement("ul");
      for (const f of findings) {
        const item = document.createElement("li");
        item.className = `finding ${f.severity}`;
        const object = f.object >= 0 ? ` (object ${f.object})` : "";
        item.textContent = `line ${f.line}, column ${f.column}: ${f.severity}: ${f.message} [${f.kind}]${object}`;
        list.append(item);
      }
      box.append(list);
    }
    section.querySelector("h2").after(box);
  }

  // Returns the section where the file's findings go, if any.
  function show(name, { id, result, columns, timing }, file) {
    performance.mark("objtable-file-read", { detail: timing }); // timing: the worker's steps
    if (result.outcome !== "Table") {
      view.add({ path: name, error: ObjtableWasm.errorClassOf(result), message: result.message + placeOf(result) });
      // A container that did not inflate has no document to check.
      const failures = document.querySelectorAll("section.objtable-failure");
      return result.outcome === "DocumentError" ? failures[failures.length - 1] : null;
    }
    view.add({ path: name, columns });
    performance.mark("objtable-file-shown");
    const sections = document.querySelectorAll("section.objtable-file");
    saveButtons(sections[sections.length - 1], name, columns);
    const section = sections[sections.length - 1];
    ObjtableCompareView.offerWith(section.querySelector("p.objtable-save"), (later) => compare(file, later));
    ObjtableEditor.attach(section, name, id, ask);
    return section;
  }

  function read(files) {
    if (files.length === 0) return;
    if (compareMode.checked && files.length === 2) return compare(files[0], files[1]);
    view.busy();
    performance.mark("objtable-read-start");
    for (const file of files) {
      ++pending;
      const id = nextId++;
      const reading = new Promise((resolve) => waiting.set(id, resolve));
      const checked = new Promise((resolve) => checking.set(id, resolve));
      worker.postMessage({ id, file });
      // The table is drawn first; its findings and the document view that
      // marks them follow when the check is done.
      shown = shown.then(() => reading).then((message) => {
        const section = show(file.name, message, file);
        if (pending === 1) requestAnimationFrame(() => performance.mark("objtable-read-done"));  // the tables drawn
        return checked.then((check) => {
          if (section) {
            showFindings(section, check.findings);
            ObjtableDocumentView.offer(section, file, check.findings, ask);
          }
          performance.mark("objtable-file-checked", { detail: check.timing });
        });
      }).then(() => {
        if (--pending === 0) requestAnimationFrame(() => view.done());  // every file given so far is drawn
      });
    }
  }

  picker.addEventListener("change", () => { read([...picker.files]); picker.value = ""; });
  document.addEventListener("dragover", (event) => { event.preventDefault(); document.body.classList.add("dragging"); });
  document.addEventListener("dragleave", () => document.body.classList.remove("dragging"));
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    document.body.classList.remove("dragging");
    read([...event.dataTransfer.files]);
  });
})();
