"""Documents laid out over many lines, and where their objects are, for the
document view's tests."""

from __future__ import annotations

from typing import Sequence

from containers import DECLARATION, object_xml


def pretty(rows: Sequence[Sequence[bytes]], names: dict[int, bytes] | None = None, newline: bytes = b"\n") -> bytes:
    """A document with each object over nine lines, its Name replaced where
    `names` says (a value the check notes, say), lines ended by `newline`."""
    objects = []
    for k, row in enumerate(rows):
        row = (*row[:5], (names or {}).get(k, row[5]))
        objects.append(object_xml(row).replace(b"><", b">\n    <").replace(b"\n    </Object>", b"\n  </Object>"))
    text = DECLARATION + b"\n<Scenario>\n<Info><Title>t</Title></Info>\n<Objects>\n  " + b"\n  ".join(objects) + b"\n</Objects>\n</Scenario>\n"
    return text.replace(b"\n", newline)


def element_lines(doc: bytes, k: int) -> tuple[int, int]:
    """The 0-based first and last line of object k's element: from its
    `<Object>` to the `>` of its `</Object>`."""
    begin = -1
    for _ in range(k + 1):
        begin = doc.index(b"<Object>", begin + 1)
    end = doc.index(b"</Object>", begin) + len(b"</Object>") - 1
    return doc.count(b"\n", 0, begin), doc.count(b"\n", 0, end)
