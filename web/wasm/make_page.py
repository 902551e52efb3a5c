"""Writes the drop page: one self-contained HTML file holding the shared view
(web/view), the page's own script and style, and the worker's source (the
WebAssembly module's loader, the wrapper, the view's value rule and columns,
the module's bytes and the worker itself). Every inline script and style is
allowed by its sha256 hash alone (python/objtable/_page.py builds the policy,
as it does for the Python command's page).

    python3 make_page.py MODULE_JS VERSION OUT_HTML
"""

from __future__ import annotations

import base64
import html
import importlib.util
import json
import pathlib
import re
import sys

HERE = pathlib.Path(__file__).resolve().parent
VIEW = HERE.parent / "view"
DATA_URI = re.compile(r'"data:application/octet-stream;base64,([A-Za-z0-9+/=]+)"')
# What the worker uses of the view: the columns it makes from the reader's bytes.
WORKER_VIEW = ("values.js", "columns.js")
# The worker's own scripts, and the page's, in order.
WORKER_SCRIPTS = ("worker_tasks.js", "worker.js")
PAGE_SCRIPTS = ("compare_view.js", "document_view.js", "page.js")
PAGE_STYLES = ("page.css", "compare_view.css", "document_view.css")


def page_builder():
    """The page builder the Python package holds, loaded from its file: the
    package itself needs its compiled module."""
    found = importlib.util.spec_from_file_location("objtable_page", HERE.parents[1] / "python" / "objtable" / "_page.py")
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def main(module_js: str, version: str, out: str) -> None:
    pages = page_builder()
    source = pages.source
    module = source(pathlib.Path(module_js))
    found = DATA_URI.search(module)
    if not found:
        raise SystemExit(f"{module_js} holds no inlined WebAssembly module")
    # The loader's own copy would be fetched as a data: URL, which the
    # policy refuses; handed the bytes, it fetches nothing.
    binary = f'function objtableWasmBinary() {{\n  return Uint8Array.from(atob("{found.group(1)}"), (c) => c.charCodeAt(0));\n}}\n'
    # A small container the worker reads a few hundred times before it says
    # it is ready: the engine compiles the module's hot loops fully once they
    # have run, and a first large file would otherwise pay for that.
    sample = base64.b64encode((HERE.parents[1] / "examples" / "sample.qzf").read_bytes()).decode("ascii")
    binary += f'function objtableWarmUpFile() {{\n  return Uint8Array.from(atob("{sample}"), (c) => c.charCodeAt(0));\n}}\n'
    # The columns worker's source, which the reading worker starts from a
    # blob: URL of its own.
    columns_worker = "\n".join([pages.script(VIEW, WORKER_VIEW), source(HERE / "columns_worker.js")])
    binary += f"function objtableColumnsWorkerSource() {{\n  return {json.dumps(columns_worker)};\n}}\n"
    wrapper = source(HERE / "objtable_wasm.js")
    worker = "\n".join([module, wrapper, source(HERE / "editing_wasm.js"), pages.script(VIEW, WORKER_VIEW), binary,
                        *(source(HERE / name) for name in WORKER_SCRIPTS)])
    pieces = {
        "VIEW_STYLE": pages.style(VIEW),
        "PAGE_STYLE": "\n".join(source(HERE / name) for name in PAGE_STYLES),
        "VIEW_SCRIPT": pages.script(VIEW),
        "WRAPPER_SCRIPT": wrapper,
        "PAGE_SCRIPT": "\n".join(source(HERE / name) for name in PAGE_SCRIPTS),
        "WORKER": worker,
        "VERSION": html.escape(version),
    }
    pieces["POLICY"] = pages.policy(
        [pieces[name] for name in ("VIEW_SCRIPT", "WRAPPER_SCRIPT", "PAGE_SCRIPT")],
        [pieces[name] for name in ("VIEW_STYLE", "PAGE_STYLE")],
        script_sources=["'wasm-unsafe-eval'"],
        directives=["worker-src blob:"],
    )
    page = (HERE / "page.html").read_text(encoding="utf-8")
    # One pass, so that no piece's text is taken for another's marker.
    page = re.sub(r"@([A-Z_]+)@", lambda m: pieces[m.group(1)], page)
    pathlib.Path(out).write_text(page, encoding="utf-8", newline="\n")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    try:
        main(*sys.argv[1:])
    except ValueError as error:  # a source that would break the page
        raise SystemExit(str(error)) from None
