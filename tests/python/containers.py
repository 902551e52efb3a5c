"""Builds documents and containers in memory for the Python tests, with
every header field open to override, so that a malformed case is one
changed field."""

from __future__ import annotations

import struct
import zlib
import pathlib
from typing import Callable, Optional, Sequence

DECLARATION = b'<?xml version="1.0" encoding="utf-8"?>'
HEADER_LINE = b"Type,PosX,PosY,Orientation,Player,Name"


def object_xml(values: Sequence[bytes]) -> bytes:
    """One object: seven children in the order the table reads them."""
    kind, x, y, orientation, player, name = values
    return (
        b"<Object><Type>" + kind + b"</Type><Position><X>" + x + b"</X><Y>" + y + b"</Y></Position>"
        b"<Orientation>" + orientation + b"</Orientation><Skip>-</Skip><Player>" + player + b"</Player>"
        b"<Skip>-</Skip><Name>" + name + b"</Name></Object>"
    )


def document(rows: Sequence[Sequence[bytes]], tail: bytes = b"") -> bytes:
    """A document whose object list holds `rows`; `tail` goes after the last
    object, inside the list (a broken object, say)."""
    return (
        DECLARATION
        + b"\n<Scenario><Info><Title>t</Title></Info><Objects>\n"
        + b"\n".join(object_xml(row) for row in rows)
        + tail
        + b"\n</Objects></Scenario>\n"
    )


def rows_of(count: int, seed: int = 0) -> list[tuple[bytes, ...]]:
    """`count` ordinary rows, different for each seed."""
    return [
        (b"Kind%d" % ((seed + i) % 7), b"%d.5" % i, b"-%d" % seed, b"%d" % (i * 45 % 360), b"%d" % (i % 3), b"N%d" % i)
        for i in range(count)
    ]


def header(
    payload_size: int,
    document_size: int,
    *,
    first_magic: bytes = b"QZF",
    first_version: int = 2,
    second_magic: bytes = b"QZH",
    second_version: int = 2,
    second_values: tuple[int, int, int] = (8, 3, 1),
    third_magic: bytes = b"QZf",
    third_version: int = 2,
    format_magic: int = 0x0637F2BD,
    section_length: int | None = None,
    compressed_size: int | None = None,
    inflated_size: int | None = None,
) -> bytes:
    compressed = payload_size if compressed_size is None else compressed_size
    return (
        first_magic
        + bytes([first_version])
        + bytes(4)
        + second_magic
        + bytes([second_version])
        + struct.pack("<III", *second_values)
        + third_magic
        + bytes([third_version])
        + bytes(4)
        + struct.pack(
            "<IIIII",
            format_magic,
            compressed + 12 if section_length is None else section_length,
            compressed,
            document_size if inflated_size is None else inflated_size,
            0,
        )
    )


def container(doc: bytes, payload: bytes | None = None, **fields: object) -> bytes:
    """A container holding `doc` (or, given, `payload` as it stands)."""
    if payload is None:
        payload = zlib.compress(doc)
    return header(len(payload), len(doc), **fields) + payload  # type: ignore[arg-type]


def container_of(rows: Sequence[Sequence[bytes]]) -> bytes:
    return container(document(rows))


def tool_text(rows: Sequence[Sequence[bytes]]) -> bytes:
    """The tool's output for a table of `rows`: the header line, then every
    row after a line feed, values joined by commas, nothing quoted."""
    return HEADER_LINE + b"".join(b"\n" + b",".join(row) for row in rows)


def collection(
    folder: pathlib.Path,
    count: int,
    largest: int,
    broken: Callable[[int, list[tuple[bytes, ...]]], Optional[bytes]],
    missing: Callable[[int], bool],
) -> list[pathlib.Path]:
    """`count` files of 0 to `largest` objects in `folder`; file i holds
    broken(i, rows) where that gives bytes, else a good container, and is
    not written where missing(i)."""
    paths = []
    for i in range(count):
        path = folder / f"c{i:04}.qzf"
        rows = rows_of(i % (largest + 1), seed=i)
        data = broken(i, rows)
        if not missing(i):
            path.write_bytes(container_of(rows) if data is None else data)
        paths.append(path)
    return paths


def comparison_cases() -> list[tuple[str, list[tuple[bytes, ...]], list[tuple[bytes, ...]], list[str]]]:
    """The comparison's cases, which the library's tests read too: (name,
    before's rows, after's rows, the lines kind|before|after|field|old|new
    expected)."""
    cases: list[tuple[str, list[tuple[bytes, ...]], list[tuple[bytes, ...]], list[str]]] = []
    path = pathlib.Path(__file__).resolve().parents[1] / "comparison" / "cases.txt"
    for line in path.read_text(encoding="utf-8").splitlines():
        word, _, rest = line.partition(" ")
        if not line or line.startswith("#"):
            continue
        if word == "case":
            cases.append((rest, [], [], []))
        elif word == "expect":
            cases[-1][3].append(rest)
        else:
            row = tuple(value.encode("utf-8") for value in rest.split("|"))
            assert len(row) == 6, line
            (cases[-1][1] if word == "before" else cases[-1][2]).append(row)
    return cases
