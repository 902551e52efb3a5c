"""Writes the drop page: one self-contained HTML file holding the shared view
(web/view), the page's own script and style, and the worker's source (the
WebAssembly module's loader, the wrapper, the view, the module's bytes and
the worker itself). Every inline script and style is allowed by its sha256 hash alone.

    python3 make_page.py MODULE_JS VERSION OUT_HTML
"""

from __future__ import annotations

import base64
import hashlib
import html
import pathlib
import re
import sys

HERE = pathlib.Path(__file__).resolve().parent
VIEW = HERE.parent / "view"
DATA_URI = re.compile(r'"data:application/octet-stream;base64,([A-Za-z0-9+/=]+)"')


def source(path: pathlib.Path) -> str:
    text = path.read_text(encoding="utf-8")
    # Raw text inside <script> and <style> ends at the first closing tag,
    # and "<!--" changes how the parser reads what follows.
    lowered = text.lower()
    for tag in ("</script", "</style", "<!--"):
        if tag in lowered:
            raise SystemExit(f"{path} holds {tag!r}, which would break the page")
    return text


def sha256(text: str) -> str:
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode("ascii") + "'"


def main(module_js: str, version: str, out: str) -> None:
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
    wrapper = source(HERE / "objtable_wasm.js")
    view = source(VIEW / "view.js")
    worker = "\n".join([module, wrapper, view, binary, source(HERE / "worker.js")])
    pieces = {
        "VIEW_STYLE": source(VIEW / "view.css"),
        "PAGE_STYLE": source(HERE / "page.css"),
        "VIEW_SCRIPT": view,
        "WRAPPER_SCRIPT": wrapper,
        "PAGE_SCRIPT": source(HERE / "page.js"),
        "WORKER": worker,
        "VERSION": html.escape(version),
    }
    scripts = " ".join(sha256(pieces[name]) for name in ("VIEW_SCRIPT", "WRAPPER_SCRIPT", "PAGE_SCRIPT"))
    styles = " ".join(sha256(pieces[name]) for name in ("VIEW_STYLE", "PAGE_STYLE"))
    pieces["POLICY"] = (
        "default-src 'none'; "
        f"script-src {scripts} 'wasm-unsafe-eval'; "
        f"style-src {styles}; "
        "worker-src blob:; base-uri 'none'; form-action 'none'"
    )
    page = (HERE / "page.html").read_text(encoding="utf-8")
    # One pass, so that no piece's text is taken for another's marker.
    page = re.sub(r"@([A-Z_]+)@", lambda m: pieces[m.group(1)], page)
    pathlib.Path(out).write_text(page, encoding="utf-8", newline="\n")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    main(*sys.argv[1:])
