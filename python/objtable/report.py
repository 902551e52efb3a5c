"""One self-contained HTML page of container files' maps and tables.

The page holds everything it needs: the view's script and style inline, the
files' values as JSON in a <script type="application/json"> element, and a
Content-Security-Policy that allows only those inline scripts and styles, by
their sha256 hashes. It opens from file:// with no network.

    >>> import objtable.report
    >>> objtable.report.write_files("harbour.html", ["maps/harbour.qzf"])
"""

from __future__ import annotations

import html
import json
import os
import pathlib

import objtable

from . import _internals, _page

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Iterable, Sequence

    Entry = tuple[str, "objtable.Table | Exception"]

_PAGE_DIR = pathlib.Path(__file__).resolve().parent / "page"

# Inside a JSON string these can never close the <script> element or start
# markup; U+2028 and U+2029 are escaped for readers that take JSON as script.
# (One str.replace each: several times faster than str.translate here.)
_SCRIPT_SAFE = (("<", "\\u003c"), (">", "\\u003e"), ("&", "\\u0026"), ("\u2028", "\\u2028"), ("\u2029", "\\u2029"))

_BOOT = """\
"use strict";
(() => {
  const view = ObjtableView.mount(document.getElementById("objtable"));
  view.busy();
  window.objtableView = view; // for tests and tools: locate(path, row)
  for (const file of JSON.parse(document.getElementById("objtable-data").textContent)) view.add(file);
  view.done();
})();
"""


def _file_entry(path: str, entry: objtable.Table | Exception) -> dict[str, Any]:
    name = os.fsdecode(path)
    if isinstance(entry, Exception):
        return {"path": name, "error": type(entry).__name__, "message": _internals.located_reason(entry)}
    if entry.raw:
        return {"path": name, "rows": [[value.decode("utf-8", "surrogateescape") for value in row] for row in entry]}
    return {"path": name, "rows": [list(row) for row in entry]}


def _json_text(files: list[dict[str, Any]]) -> str:
    """The files as JSON that can stand inside a <script> element. Bytes that
    are not UTF-8 (lone surrogates from surrogateescape, in values and paths)
    become U+FFFD, as a browser's TextDecoder makes them: decoding the whole
    text at once gives what decoding each value would, since every JSON
    delimiter is ASCII and ends any broken sequence."""
    text = json.dumps(files, ensure_ascii=False, separators=(",", ":"))
    if not text.isascii():
        text = _shown(text)
    for character, escape in _SCRIPT_SAFE:
        text = text.replace(character, escape)
    return text


def page(entries: Iterable[Entry], title: str | None = None) -> str:
    """The page's HTML for (path, Table or the exception reading it) pairs;
    a failure is shown with objtable.failure_message's reason (and, for a
    document error, its line, column and object)."""
    entries = list(entries)
    if title is None:
        title = _title([path for path, _ in entries])
    files = [_file_entry(path, entry) for path, entry in entries]
    data = _json_text(files)
    script = _page.script(_PAGE_DIR)
    style = _page.style(_PAGE_DIR)
    policy = _page.policy([script, _page.inline(_BOOT, "the page's start")], [style])
    return (
        "<!DOCTYPE html>\n"
        '<html lang="en">\n<head>\n<meta charset="utf-8">\n'
        f'<meta http-equiv="Content-Security-Policy" content="{html.escape(policy, quote=False)}">\n'
        '<meta name="viewport" content="width=device-width, initial-scale=1">\n'
        f"<title>{html.escape(_shown(title))}</title>\n"
        f"<style>{style}</style>\n"
        "</head>\n<body>\n"
        '<main id="objtable"></main>\n'
        f'<script type="application/json" id="objtable-data">{data}</script>\n'
        f"<script>{script}</script>\n"
        f"<script>{_BOOT}</script>\n"
        "</body>\n</html>\n"
    )


def write(target: str | os.PathLike[str], entries: Iterable[Entry]) -> None:
    """Write the page of (path, Table or exception) pairs to ``target``."""
    objtable._replace_file(target, page(entries).encode("utf-8"))


def write_files(target: str | os.PathLike[str], paths: Sequence[str], workers: int | None = None) -> list[Entry]:
    """Read ``paths`` (as objtable.read_many does) and write their page to
    ``target``; returns each path with its Table or the exception raised."""
    entries = list(zip(paths, objtable.read_many(paths, workers=workers)))
    write(target, entries)
    return entries


def _shown(text: str) -> str:
    """Text as the page shows it: lone surrogates from surrogateescape (bytes
    that are not UTF-8) become U+FFFD, and so does any other lone surrogate a
    caller's string may hold."""
    try:
        return text.encode("utf-8", "surrogateescape").decode("utf-8", "replace")
    except UnicodeEncodeError:
        escaped = "".join(
            "\ufffd" if "\ud800" <= character <= "\udfff" and not "\udc80" <= character <= "\udcff" else character
            for character in text
        )
        return escaped.encode("utf-8", "surrogateescape").decode("utf-8", "replace")


def _title(paths: Sequence[str]) -> str:
    if len(paths) == 1:
        return f"objtable: {os.fsdecode(paths[0])}"
    return f"objtable: {len(paths)} files"
