"""The document view's C interface, natively (web/wasm/reading_json
--document; scripts/web.sh holds the WebAssembly module to the same output
on every input of its equality run): where each line of a container's
document starts, and each object's first and last line, on documents laid
out in the ways maps are.

Run by scripts/web.sh with OBJTABLE_READING_JSON (the native program) set."""

from __future__ import annotations

import json
import os
import pathlib
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "python"))
from containers import container, document, rows_of  # noqa: E402
from layouts import element_lines, pretty  # noqa: E402

READING_JSON = os.environ["OBJTABLE_READING_JSON"]
ROWS = rows_of(150)

# (name, the document; every object's element is expected where
# element_lines finds it, unless the reader does not read it whole)
DOCUMENTS = [
    ("pretty, over 1,300 lines (line starts past the index's marks)", pretty(ROWS)),
    ("CR LF line ends", pretty(ROWS[:5], newline=b"\r\n")),
    ("one object a line", document(ROWS)),
    ("everything on one line", document(ROWS[:4]).replace(b"\n", b"")),
    ("no line feed at the end", pretty(ROWS[:3]).rstrip(b"\n")),
    ("no objects", document([])),
    ("the empty document", b""),
]


def lines_of(path: pathlib.Path) -> dict:
    out = subprocess.run([READING_JSON, "--document", str(path)], capture_output=True, check=True, timeout=60).stdout
    return json.loads(out)


@pytest.mark.parametrize("name, doc", DOCUMENTS, ids=[name for name, _ in DOCUMENTS])
def test_lines_and_objects_where_the_reader_has_them(tmp_path, name, doc):
    path = tmp_path / "map.qzf"
    path.write_bytes(container(doc))
    found = lines_of(path)
    assert (found["message"], found["size"]) == ("", len(doc))
    assert found["starts"] == [0] + [i + 1 for i, byte in enumerate(doc) if byte == 0x0A]
    objects = doc.count(b"<Object>")
    assert found["objects"] == [line for k in range(objects) for line in element_lines(doc, k)], name


def test_a_document_the_reader_stops_in_has_lines_and_no_objects(tmp_path):
    doc = document(ROWS[:3], tail=b"\n<Object><Type>x</Typo></Object>")
    path = tmp_path / "broken.qzf"
    path.write_bytes(container(doc))
    found = lines_of(path)
    assert found["message"] == "" and len(found["starts"]) == doc.count(b"\n") + 1 and found["objects"] == []


def test_a_container_that_does_not_inflate_has_its_message_and_one_empty_line(tmp_path):
    path = tmp_path / "cut.qzf"
    path.write_bytes(container(pretty(ROWS[:3]))[:-9])
    found = lines_of(path)
    assert found["message"].startswith("container rejected: ")
    assert (found["size"], found["starts"], found["objects"]) == (0, [0], [])
