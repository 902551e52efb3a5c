"""The hash-pinned page both page writers make (objtable.report for the
command's --html page, web/wasm/make_page.py for the drop page): the view's
files inlined in the order its list gives, and a Content-Security-Policy
that allows the inline scripts and styles by their sha256 hashes alone.

Standard library only, and no import of the package: make_page.py loads
this file by its path, without the compiled module.
"""

from __future__ import annotations

import base64
import hashlib
import pathlib

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Iterable

#: The view's scripts, one file name a line, in the order they are inlined.
SCRIPT_LIST = "scripts.txt"
#: The view's style.
STYLE = "view.css"

# Raw text inside <script> and <style> ends at the first closing tag, and
# "<!--" changes how the parser reads what follows.
_BREAKING = ("</script", "</style", "<!--")


def inline(text: str, name: str) -> str:
    """``text`` checked to stand inside a <script> or <style> element;
    ValueError naming ``name`` when it would break the page."""
    lowered = text.lower()
    for tag in _BREAKING:
        if tag in lowered:
            raise ValueError(f"{name} holds {tag!r}, which would break the page")
    return text


def source(path: pathlib.Path) -> str:
    """A file's text, checked as inline() checks it."""
    return inline(path.read_text(encoding="utf-8"), str(path))


def script_names(view: pathlib.Path) -> list[str]:
    """The view's script files in ``view`` (a folder), in order."""
    return (view / SCRIPT_LIST).read_text(encoding="utf-8").split()


def script(view: pathlib.Path, names: Iterable[str] | None = None) -> str:
    """The view's scripts (or those ``names`` of them, in the list's order)
    as the one script a page inlines."""
    chosen = script_names(view)
    if names is not None:
        wanted = set(names)
        unknown = wanted.difference(chosen)
        if unknown:
            raise ValueError(f"no view script {', '.join(sorted(unknown))} in {view / SCRIPT_LIST}")
        chosen = [name for name in chosen if name in wanted]
    return "\n".join(source(view / name) for name in chosen)


def style(view: pathlib.Path) -> str:
    """The view's style."""
    return source(view / STYLE)


def sha256(text: str) -> str:
    """The policy's source expression for an inline script or style."""
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode("ascii") + "'"


def policy(scripts: Iterable[str], styles: Iterable[str], *, script_sources: Iterable[str] = (),
           directives: Iterable[str] = ()) -> str:
    """The Content-Security-Policy of a page whose inline ``scripts`` and
    ``styles`` are these texts: nothing else loads (default-src 'none'),
    besides ``script_sources`` and the further ``directives``."""
    script_src = " ".join([*(sha256(text) for text in scripts), *script_sources])
    style_src = " ".join(sha256(text) for text in styles)
    return "; ".join(
        ["default-src 'none'", f"script-src {script_src}", f"style-src {style_src}", *directives,
         "base-uri 'none'", "form-action 'none'"]
    )
