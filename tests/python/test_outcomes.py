"""Every outcome of the library through Python: the table as a sequence,
open failures as OSError subclasses, each kind of rejected container, and
malformed documents with the objects before the fault and its offset."""

from __future__ import annotations

import collections.abc
import errno
import mmap
import os
import pathlib
import pickle
import zlib

import pytest

import objtable
from containers import DECLARATION, container, container_of, document, rows_of

SAMPLE = pathlib.Path(__file__).resolve().parents[2] / "examples" / "sample.qzf"
ROWS = rows_of(5)


def as_str(rows):
    return [tuple(value.decode() for value in row) for row in rows]


def test_version_is_the_library_s():
    major, minor, patch = (int(part) for part in objtable.__version__.split("."))
    assert (major, minor) >= (1, 1) and patch >= 0


def test_sample_as_str_and_as_bytes():
    table = objtable.read(SAMPLE)
    assert [tuple(row) for row in table] == [
        ("Lighthouse", "120.5", "48.25", "0", "0", "Old Beacon"),
        ("Frigate", "96", "12.75", "270", "1", "Mérou"),
        ("Watchtower", "-14.5", "3", "45", "2", ""),
        ("Market", "77.125", "-20", "180", "1", "Fish &amp; Salt"),
    ]
    first = table[0]
    assert isinstance(first, objtable.Object) and isinstance(first, tuple)
    assert (first.type, first.pos_x, first.pos_y, first.orientation, first.player, first.name) == tuple(first)
    assert objtable.Object._fields == ("type", "pos_x", "pos_y", "orientation", "player", "name")
    raw = objtable.read(SAMPLE, raw=True)
    assert raw.raw and not table.raw
    assert raw[1].name == "Mérou".encode()
    assert all(isinstance(value, bytes) for row in raw for value in row)


@pytest.mark.parametrize("kind", [str, os.fsencode, pathlib.Path])
def test_path_kinds(kind):
    assert objtable.read(kind(str(SAMPLE))) == objtable.read(SAMPLE)


@pytest.mark.parametrize(
    "wrap", [bytes, bytearray, memoryview, lambda data: memoryview(bytearray(data))[0:], lambda data: memoryview(data).cast("B")]
)
def test_loads_takes_any_bytes_like(wrap):
    data = SAMPLE.read_bytes()
    assert objtable.loads(wrap(data)) == objtable.read(SAMPLE)


def test_loads_from_a_mapped_file():
    with open(SAMPLE, "rb") as file, mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ) as mapped:
        table = objtable.loads(mapped)
        assert len(table) == 4
    assert table[3].type == "Market"  # the values live in the table, not in the mapping


def test_loads_refuses_what_is_not_contiguous_bytes():
    with pytest.raises(TypeError):
        objtable.loads("not bytes")
    with pytest.raises(BufferError):
        objtable.loads(memoryview(SAMPLE.read_bytes())[::2])


def test_table_is_a_lazy_sequence():
    table = objtable.loads(container_of(ROWS))
    rows = as_str(ROWS)
    assert isinstance(table, collections.abc.Sequence)
    assert len(table) == 5 and list(table) == rows
    assert [table[i] for i in range(-5, 5)] == rows + rows
    for index in (5, -6, 2**40):
        with pytest.raises(IndexError):
            table[index]
    for cut in (slice(1, 3), slice(None, None, -1), slice(4, 0, -2), slice(10, 20), slice(-2, None), slice(None, None, 3)):
        part = table[cut]
        assert isinstance(part, objtable.Table) and list(part) == rows[cut]
        assert list(part[::-1]) == rows[cut][::-1]  # a slice of a slice
    assert list(reversed(table)) == rows[::-1]
    assert table.index(table[3]) == 3 and table.count(table[0]) == 1
    assert table[2] in table and ("x",) * 6 not in table
    with pytest.raises(ValueError):
        table.index(("x",) * 6)
    assert table == objtable.loads(container_of(ROWS)) and table != table[1:] and table != objtable.loads(container_of(ROWS), raw=True)
    assert repr(table) == "<objtable.Table of 5 objects (str)>"
    with pytest.raises(TypeError):
        hash(table)


def test_a_row_outlives_its_table_and_a_slice_holds_the_table():
    part = objtable.loads(container_of(ROWS))[2:]
    row = part[0]
    del part
    assert row == as_str(ROWS)[2]


def test_empty_list():
    assert len(objtable.loads(container(document([])))) == 0


@pytest.mark.parametrize(
    "make, exception, code",
    [
        (lambda tmp: tmp / "missing.qzf", FileNotFoundError, errno.ENOENT),
        (lambda tmp: tmp, IsADirectoryError, errno.EISDIR),
        (lambda tmp: (tmp / "file").write_bytes(b"") or tmp / "file" / "below", NotADirectoryError, errno.ENOTDIR),
        (lambda tmp: os.symlink(tmp / "loop", tmp / "loop") or tmp / "loop", OSError, errno.ELOOP),
        (lambda tmp: tmp / ("n" * 300), OSError, errno.ENAMETOOLONG),
    ],
    ids=["missing", "directory", "not-a-directory", "symlink-loop", "name-too-long"],
)
def test_open_failures_raise_the_matching_os_error(tmp_path, make, exception, code):
    path = make(tmp_path)
    with pytest.raises(OSError) as caught:
        objtable.read(path)
    assert type(caught.value) is exception
    assert caught.value.errno == code and caught.value.filename == path
    assert caught.value.strerror == os.strerror(code)


@pytest.mark.skipif(os.geteuid() == 0, reason="root opens any file")
def test_unreadable_file_raises_permission_error(write):
    path = write("locked.qzf", container_of(ROWS))
    path.chmod(0)
    with pytest.raises(PermissionError):
        objtable.read(path)


GOOD = document(ROWS)
HEADER_CASES = {
    "first block magic": dict(first_magic=b"QZG"),
    "first block version": dict(first_version=3),
    "second block magic": dict(second_magic=b"QZh"),
    "second block version": dict(second_version=1),
    "second block first value": dict(second_values=(9, 3, 1)),
    "second block second value": dict(second_values=(8, 4, 1)),
    "second block third value": dict(second_values=(8, 3, 0)),
    "third block magic": dict(third_magic=b"QZF"),
    "third block version": dict(third_version=0),
    "format magic": dict(format_magic=0x0637F2BE),
    "section length": dict(section_length=11),
}


@pytest.mark.parametrize("check", HEADER_CASES)
def test_each_header_check_rejects(check):
    with pytest.raises(objtable.ContainerError) as caught:
        objtable.loads(container(GOOD, **HEADER_CASES[check]))
    assert str(caught.value) == f"container rejected: header check failed: {check}"
    assert caught.value.filename is None


def test_header_cut_short_and_file_name_in_message(write):
    path = write("short.qzf", container(GOOD)[:50])
    with pytest.raises(objtable.ContainerError) as caught:
        objtable.read(str(path))
    assert str(caught.value) == f"container rejected: header check failed: header cut short: {str(path)!r}"
    assert caught.value.args == ("container rejected: header check failed: header cut short",)


def _dictionary_stream(doc: bytes) -> bytes:
    compressor = zlib.compressobj(zdict=b"<Object><Type>")
    return compressor.compress(doc) + compressor.flush()


STREAM_CASES = {
    "corrupt data": lambda: container(GOOD, payload=b"not a zlib stream at all"),
    "the stream is cut short": lambda: container(GOOD, payload=zlib.compress(GOOD)[:-20]),
    "larger than the header's inflated size": lambda: container(GOOD, inflated_size=len(GOOD) - 1),
    "checksum failed": lambda: container(GOOD, payload=zlib.compress(GOOD)[:-1] + b"\0"),
    "the stream needs a preset dictionary": lambda: container(GOOD, payload=_dictionary_stream(GOOD)),
}


@pytest.mark.parametrize("fault", STREAM_CASES)
def test_each_stream_fault_rejects(fault, write):
    data = STREAM_CASES[fault]()
    for read in (objtable.loads, lambda data: objtable.read(write("c.qzf", data))):
        with pytest.raises(objtable.ContainerError) as caught:
            read(data)
        assert caught.value.args == (f"container rejected: payload did not inflate: {fault}",)


BROKEN_OBJECT = b"<Object><Type>x</Type><Position><X>1</X><Y>2</Y></Position><Orientation>3</Orientation></Object>"
DOCUMENT_CASES = {
    "no XML declaration": (b"<Scenario></Scenario>", 0),
    'the declaration is not version="1.0" encoding="utf-8"': (DECLARATION.replace(b"utf-8", b"UTF-8") + GOOD[len(DECLARATION) :], 0),
    "the text ended before the object list": (DECLARATION + b"<a><b></b></a>", 0),
    "an object without the child elements a row needs": (document(ROWS[:2], tail=b"\n" + BROKEN_OBJECT), 2),
    "an end tag that does not match its element": (document(ROWS[:3], tail=b"<Object><Type>x</Typo></Object>"), 3),
    "a name, value or text longer than 4096 bytes": (document(ROWS[:1] + [(b"x" * 5000,) + ROWS[0][1:]]), 1),
    "the text ended inside the object list": (document(ROWS)[: -len(b"\n</Objects></Scenario>\n")], 5),
    "an object whose value element has no text": (document(ROWS[:4] + [(b"",) + ROWS[0][1:]]), 4),
}


@pytest.mark.parametrize("fault", DOCUMENT_CASES)
def test_document_errors_carry_objects_and_offset(fault, write):
    doc, before = DOCUMENT_CASES[fault]
    path = write("d.qzf", container(doc))
    with pytest.raises(objtable.DocumentError) as caught:
        objtable.read(path)
    error = caught.value
    assert isinstance(error, objtable.Error) and isinstance(error, ValueError)
    assert not isinstance(error, objtable.ContainerError)
    assert type(error.offset) is int and 0 <= error.offset <= len(doc)
    assert error.args == (f"document error at byte {error.offset}: {fault}",)
    # Line and column: line feeds before the offset, and characters since
    # the last, each byte not in a well-formed UTF-8 sequence one.
    line_start = doc.rfind(b"\n", 0, error.offset) + 1
    assert error.line == doc.count(b"\n", 0, error.offset) + 1
    assert error.column == len(doc[line_start : error.offset].decode("utf-8", "surrogateescape")) + 1
    in_list = not fault.startswith(("no XML", "the declaration", "the text ended before"))
    assert error.object == (before if in_list else None)
    assert isinstance(error.objects, objtable.Table) and list(error.objects) == as_str(ROWS[:before])
    assert error.filename == path
    with pytest.raises(objtable.DocumentError) as raw:
        objtable.loads(container(doc), raw=True)
    assert list(raw.value.objects) == [tuple(row) for row in ROWS[:before]] and raw.value.offset == error.offset
    assert (raw.value.line, raw.value.column, raw.value.object) == (error.line, error.column, error.object)
    copy = pickle.loads(pickle.dumps(error))
    assert (copy.line, copy.column, copy.object, copy.offset) == (error.line, error.column, error.object, error.offset)


def test_the_offset_is_where_reading_stopped():
    # The mismatched end tag is the last thing read: the offset lies inside it.
    doc = document(ROWS[:1], tail=b"<Object><Type>x</Typo></Object>")
    with pytest.raises(objtable.DocumentError) as caught:
        objtable.loads(container(doc))
    start = doc.index(b"</Typo>")
    assert start <= caught.value.offset <= start + len(b"</Typo>")


def test_error_classes():
    assert issubclass(objtable.ContainerError, objtable.Error)
    assert issubclass(objtable.DocumentError, objtable.Error)
    assert issubclass(objtable.Error, ValueError)


def test_errors_survive_pickling(tmp_path):
    import pickle

    errors = []
    for data in (container(GOOD, third_version=0), container(DOCUMENT_CASES["an end tag that does not match its element"][0])):
        try:
            objtable.loads(data)
        except objtable.Error as error:
            errors.append(error)
    rejected, malformed = (pickle.loads(pickle.dumps(error)) for error in errors)
    assert type(rejected) is objtable.ContainerError and rejected.args == errors[0].args
    assert type(malformed) is objtable.DocumentError and str(malformed) == str(errors[1])
    assert isinstance(malformed.objects, objtable.Table) and len(malformed.objects) > 0
    assert malformed.objects == errors[1].objects and malformed.offset == errors[1].offset
