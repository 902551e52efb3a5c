// The drop page's document view: a file's document read-only, with line
// numbers, the selected object's element marked and scrolled into view, and
// the check's findings marked at their lines. The document stays in the
// worker (the module's memory); the page asks for the lines in view only,
// so a map of hundreds of megabytes costs the page a few hundred lines of
// text and two numbers per object. Every line is set with textContent.
// MIT licence.
"use strict";

const ObjtableDocumentView = (() => {
  const { element, counted } = ObjtableElements;
  const LINE_PX = 18; // each line's height, as view.css gives it
  // The scrolled box's height stays under what a browser lays out; past it,
  // a pixel of scrolling is more than a line.
  const TALLEST_PX = 8000000;
  let views = 0;

  class DocumentView {
    // ask(message): the worker's answer to a task, as a Promise.
    constructor(section, file, findings, ask) {
      this.section = section;
      this.file = file;
      this.ask = ask;
      this.key = `document-${++views}`;
      this.byLine = new Map(); // a 1-based line: its findings
      for (const f of findings || []) {
        if (!this.byLine.has(f.line)) this.byLine.set(f.line, []);
        this.byLine.get(f.line).push(f);
      }
      this.objectLines = null;
      this.marked = null; // the selected object's [first, last] line, 0-based
      this.block = null; // the lines last fetched: {first, lines}
      this.wanted = 0; // the latest fetch: an older answer is dropped

      const bar = element("p", "document-bar");
      this.toggle = element("button", "objtable-show-document", "Show document");
      this.toggle.type = "button";
      this.toggle.addEventListener("click", () => (this.objectLines ? this.close() : this.open()));
      this.status = element("span", "document-status");
      bar.append(this.toggle, this.status);
      this.root = element("div", "objtable-document");
      this.root.hidden = true;
      this.box = element("div", "document-box");
      this.box.tabIndex = 0;
      this.box.setAttribute("aria-label", "the map's document, read-only");
      this.spacer = element("div", "document-spacer");
      this.lines = element("div", "document-lines");
      this.box.append(this.spacer, this.lines);
      this.root.append(this.box);
      section.append(bar, this.root);
      let frame = 0;
      this.box.addEventListener("scroll", () => {
        if (!frame) frame = requestAnimationFrame(() => { frame = 0; this.paint(); });
      });
      // The objects' selection, where the section has a map.
      const map = section.objtableMap;
      if (map) map.state.on("select", (row) => this.select(row));
      // A finding in the list above, clicked: its line shown.
      section.querySelectorAll(".findings li.finding").forEach((item, k) => {
        const line = findings[k].line;
        item.tabIndex = 0;
        item.title = "Show this line in the document";
        const show = () => this.showLine(line - 1);
        item.addEventListener("click", show);
        item.addEventListener("keydown", (event) => { if (event.key === "Enter") show(); });
      });
    }

    async open() {
      if (this.opening) return this.opening;
      this.root.dataset.state = "loading";
      this.status.textContent = " Reading the document…";
      this.opening = this.ask({ task: "openDocument", key: this.key, file: this.file }).then((answer) => {
        this.opening = null;
        if (answer.failed !== undefined) {
          this.status.textContent = ` Could not show the document: ${answer.failed}`;
          this.root.dataset.state = "failed";
          return;
        }
        this.lineCount = answer.lineCount;
        this.objectLines = answer.objectLines;
        this.status.textContent = ` ${counted(this.lineCount, "line", "lines")}`;
        this.toggle.textContent = "Hide document";
        this.root.hidden = false;
        this.spacer.style.height = `${Math.min(this.lineCount * LINE_PX, TALLEST_PX)}px`;
        const map = this.section.objtableMap;
        if (map && map.state.selected >= 0) this.select(map.state.selected);
        else this.paint();
      });
      return this.opening;
    }

    close() {
      this.ask({ task: "closeDocument", key: this.key });
      this.objectLines = null;
      this.block = null;
      this.root.hidden = true;
      this.root.dataset.state = "closed";
      this.toggle.textContent = "Show document";
      this.status.textContent = "";
    }

    // The scroll box's geometry: lines in view, the first line a full
    // scroll shows, the pixels of a full scroll.
    geometry() {
      const shown = Math.max(1, Math.floor(this.box.clientHeight / LINE_PX));
      const lastFirst = Math.max(0, this.lineCount - shown);
      const scroll = Math.max(0, this.spacer.offsetHeight - this.box.clientHeight);
      return { shown, lastFirst, scroll };
    }

    // Object `row`'s element marked and brought into view (row -1: none).
    select(row) {
      const lines = this.objectLines;
      if (!lines || row < 0 || 2 * row + 1 >= lines.length) {
        this.marked = null;
        if (lines) this.paint();
        return;
      }
      this.marked = [lines[2 * row], lines[2 * row + 1]];
      this.showLine(this.marked[0]);
    }

    // Line `line` (0-based) in view, a third of the way down, unless it is
    // in view already.
    async showLine(line) {
      if (!this.objectLines) await this.open();
      if (!this.objectLines) return;
      const { shown, lastFirst, scroll } = this.geometry();
      const first = this.firstShown();
      if (line < first || line >= first + shown - 1) {
        const target = Math.min(lastFirst, Math.max(0, line - Math.floor(shown / 3)));
        this.box.scrollTop = lastFirst > 0 ? (target / lastFirst) * scroll : 0;
      }
      this.paint();
    }

    firstShown() {
      const { lastFirst, scroll } = this.geometry();
      return scroll > 0 ? Math.min(lastFirst, Math.round((this.box.scrollTop / scroll) * lastFirst)) : 0;
    }

    // The lines in view, fetched when the last block does not hold them.
    async paint() {
      if (!this.objectLines) return;
      const { shown } = this.geometry();
      const first = this.firstShown();
      const last = Math.min(this.lineCount, first + shown + 1);
      const block = this.block;
      if (!block || first < block.first || last > block.first + block.lines.length) {
        const ticket = ++this.wanted;
        const from = Math.max(0, first - shown);
        this.root.dataset.state = "loading";
        const answer = await this.ask({ task: "lines", key: this.key, first: from, count: last - from + shown });
        if (ticket !== this.wanted || !this.objectLines || answer.failed !== undefined) return;
        this.block = answer;
        return this.paint();
      }
      const fragment = document.createDocumentFragment();
      for (let line = first; line < last; line++) fragment.append(this.line(line, block.lines[line - block.first]));
      this.lines.replaceChildren(fragment);
      // Over the box's view, no taller: the spacer alone sets how far it scrolls.
      this.lines.style.top = `${this.box.scrollTop}px`;
      this.lines.style.height = `${this.box.clientHeight}px`;
      this.root.dataset.state = "shown";
      this.root.dataset.first = first + 1;
    }

    line(line, text) {
      const number = line + 1;
      const node = element("div", "line");
      node.dataset.line = number;
      node.append(element("span", "number", String(number)), element("span", "text", text));
      if (this.marked && line >= this.marked[0] && line <= this.marked[1]) node.classList.add("selected");
      const findings = this.byLine.get(number);
      if (findings) {
        node.classList.add("finding", findings.some((f) => f.severity === "error") ? "error" : "warning");
        node.title = findings.map((f) => `column ${f.column}: ${f.severity}: ${f.message} [${f.kind}]`).join("\n");
        node.append(element("span", "finding-note", findings.map((f) => `${f.severity}: ${f.message}`).join("; ")));
      }
      return node;
    }
  }

  // A "Show document" button and its view at the end of `section`, for
  // `file` (a File) whose check gave `findings`.
  function offer(section, file, findings, ask) {
    return new DocumentView(section, file, findings, ask);
  }

  return { offer, LINE_PX };
})();
