"""The module's values, byte for byte, against the tool's own output for
values holding commas, line feeds, NULs and bytes that are not UTF-8."""

from __future__ import annotations

import subprocess

import pytest

import objtable
from containers import container_of, tool_text

# Each case: the rows as the document holds them, and the rows as the tool
# writes them (a value ends at a NUL).
CASES = {
    "commas": ([(b"a,b", b"1,5", b"2", b",", b"0", b"x,,y,")], None),
    "line feeds": ([(b"Kind", b"1", b"2", b"3", b"4", b"two\nlines\n"), (b"T\nT", b"1", b"2", b"3", b"4", b"")], None),
    "carriage returns and quotes": ([(b'"q"', b"1", b"2", b"3", b"4", b'say "hi"\r\n')], None),
    "NUL ends a value": (
        [(b"Ty\0pe", b"1\0.5", b"2", b"3", b"4", b"name\0rest")],
        [(b"Ty", b"1", b"2", b"3", b"4", b"name")],
    ),
    "invalid UTF-8": ([(b"\xff\xfe", b"1", b"2", b"3", b"\xc3", b"bad \xed\xa0\x80 surrogate, \x80 lone")], None),
    "UTF-8 and entities": ([("Mérou ✓ 𝄞".encode(), b"1", b"2", b"3", b"4", b"Fish &amp; &lt;Salt&gt;")], None),
    "trailing whitespace kept": ([(b"T  ", b"1\t", b"2", b"3", b"4", b"end ")], None),
}


@pytest.mark.parametrize("case", CASES)
def test_values_are_the_tool_s_bytes(case, tool, write):
    rows, shown = CASES[case]
    shown = shown or rows
    path = write("values.qzf", container_of(rows))
    written = subprocess.run([tool, path], stdout=subprocess.PIPE, check=True, timeout=30).stdout
    assert written == tool_text(shown)  # the case really holds what its name says

    raw = objtable.read(path, raw=True)
    assert [tuple(row) for row in raw] == [tuple(row) for row in shown]
    text = objtable.read(path)
    back = [tuple(value.encode("utf-8", "surrogateescape") for value in row) for row in text]
    assert tool_text(back) == written
    columns = text.to_pandas().to_numpy().tolist()
    assert [tuple(value.encode("utf-8", "surrogateescape") for value in row) for row in columns] == back


def test_invalid_bytes_decode_to_lone_surrogates():
    table = objtable.loads(container_of([(b"\xff", b"1", b"2", b"3", b"4", b"ok")]))
    assert table[0].type == "\udcff"
