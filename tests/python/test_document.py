"""The document out and in, and saving: read_document / loads_document, pack,
the command's --document and --pack, and glob patterns in the command."""

from __future__ import annotations

import os
import pickle
import subprocess
import sys
import zlib

import pytest

import objtable
from containers import container, container_of, document, rows_of
from test_command import ENV, HEAD, PLAIN, folder, run  # noqa: F401  (the fixture)

BROKEN = document(PLAIN, tail=b"<Object>\n  <Type>x</Typo></Object>")


def with_fields(data: bytes, first: bytes, third: bytes, last: bytes) -> bytes:
    """The container with its three uninterpreted fields (4, 28, 48) set."""
    return data[:4] + first + data[8:28] + third + data[32:48] + last + data[52:]


def test_read_document_and_loads_document(write):
    doc = document(rows_of(3)) + b"\x00\xff after the list"
    data = container(doc)
    assert objtable.loads_document(data) == doc
    assert objtable.loads_document(memoryview(data)) == doc
    assert objtable.read_document(write("a.qzf", data)) == doc
    # A document the reader rejects still comes out: only the container counts.
    assert objtable.loads_document(container(BROKEN)) == BROKEN


@pytest.mark.parametrize(
    "data, error",
    [
        (container(document(PLAIN), third_version=3), "container rejected: header check failed: third block version"),
        (container(document(PLAIN))[:-3], "container rejected: payload did not inflate: the stream is cut short"),
        (b"", "container rejected: header check failed: first block magic"),
    ],
)
def test_document_failures_as_read_gives_them(write, data, error):
    path = write("bad.qzf", data)
    for call, argument in ((objtable.read_document, path), (objtable.loads_document, data)):
        with pytest.raises(objtable.ContainerError) as raised:
            call(argument)
        assert raised.value.args[0] == error
    with pytest.raises(objtable.ContainerError) as from_read:
        objtable.read(path)
    assert from_read.value.args[0] == error


def test_read_document_open_failures(tmp_path):
    with pytest.raises(FileNotFoundError):
        objtable.read_document(tmp_path / "none.qzf")
    with pytest.raises(IsADirectoryError):
        objtable.read_document(tmp_path)


def test_pack_round_trip_and_levels():
    doc = document(rows_of(50))
    for level in range(10):
        data = objtable.pack(doc, level=level)
        assert data[52:] == zlib.compress(doc, level)
        assert objtable.loads_document(data) == doc
        assert objtable.loads(data) == objtable.loads(container(doc))
    assert objtable.pack(doc) == objtable.pack(bytearray(doc), level=6)
    for level in (-1, 10):
        with pytest.raises(ValueError, match="level"):
            objtable.pack(doc, level=level)
    with pytest.raises(TypeError):
        objtable.pack(doc.decode())


def test_pack_like_keeps_the_templates_fields(write):
    template = with_fields(container(document(PLAIN)), b"\x07\0\0\0", b"ABCD", b"\xff\xfe\xfd\xfc")
    like = write("like.qzf", template)
    doc = document(rows_of(4))
    data = objtable.pack(doc, like=like)
    assert data[4:8] == template[4:8] and data[28:32] == template[28:32] and data[48:52] == template[48:52]
    assert objtable.loads_document(data) == doc
    with pytest.raises(ValueError, match="template"):
        objtable.pack(doc, like=write("bad.qzf", b"QZF"))
    with pytest.raises(FileNotFoundError):
        objtable.pack(doc, like=write("x", b"").parent / "none.qzf")


def test_pack_refuses_what_the_reader_rejects():
    with pytest.raises(objtable.DocumentError) as raised:
        objtable.pack(BROKEN)
    error = raised.value
    assert error.args[0] == "an end tag that does not match its element"
    assert (error.line, error.column, error.object) == (BROKEN[: error.offset].count(b"\n") + 1, 10, 1)
    assert error.offset == BROKEN.index(b"</Typo>")
    assert len(error.objects) == 0
    copy = pickle.loads(pickle.dumps(error))
    assert (copy.line, copy.column, copy.object, copy.offset) == (error.line, error.column, 1, error.offset)
    # Unchecked, any bytes pack and come back.
    assert objtable.loads_document(objtable.pack(BROKEN, check=False)) == BROKEN
    assert objtable.loads_document(objtable.pack(b"\xff not xml", check=False)) == b"\xff not xml"


def test_replace_file(tmp_path):
    target = tmp_path / "t.bin"
    objtable._replace_file(target, b"one")
    objtable._replace_file(os.fsencode(target), memoryview(b"two"))
    assert target.read_bytes() == b"two"
    with pytest.raises(FileNotFoundError):
        objtable._replace_file(tmp_path / "none" / "t.bin", b"x")
    assert os.listdir(tmp_path) == ["t.bin"]


def test_command_document(folder):
    assert run("--document", "plain.qzf") == (document(PLAIN), b"", 0)
    assert run("--document", "broken.qzf")[0] == container_document(folder / "broken.qzf")
    stdout, stderr, status = run("--document", "plain.qzf", "sub/plain.qzf")
    assert (stdout, status) == (b"", 2) and b"--output-dir" in stderr
    stdout, stderr, status = run("--document", "rejected.qzf")
    assert (stdout, stderr, status) == (
        b"", b"objtable: rejected.qzf: container rejected: header check failed: third block version\n", 1)
    stdout, stderr, status = run("--document", "--output-dir", "out", "plain.qzf", "rejected.qzf", "sub/plain.qzf")
    assert (stdout, status) == (b"", 1)
    assert stderr == (
        b"objtable: rejected.qzf: container rejected: header check failed: third block version\n"
        b"objtable: sub/plain.qzf: another input already wrote plain.xml\n"
    )
    assert os.listdir("out") == ["plain.xml"]
    assert (folder / "out" / "plain.xml").read_bytes() == document(PLAIN)
    for usage in (["--document", "--json", "plain.qzf"], ["--document", "--html", "p.html", "plain.qzf"]):
        assert run(*usage)[2] == 2


def container_document(path) -> bytes:
    return objtable.read_document(path)


def test_command_pack(folder):
    (folder / "doc.xml").write_bytes(document(rows_of(3)))
    assert run("--pack", "new.qzf", "doc.xml") == (b"", b"", 0)
    assert objtable.read_document("new.qzf") == document(rows_of(3))
    # Edited and packed over the old file, its header fields kept.
    (folder / "old.qzf").write_bytes(with_fields(container(document(PLAIN)), bytes([4, 3, 2, 1]), b"0000", b"1111"))
    assert run("--document", "--output-dir", ".", "old.qzf")[2] == 0
    assert run("--pack", "old.qzf", "old.xml", "--like", "old.qzf", "--level", "9") == (b"", b"", 0)
    assert (folder / "old.qzf").read_bytes()[4:8] == bytes([4, 3, 2, 1])
    assert objtable.read("old.qzf") == objtable.read("plain.qzf")
    # A document the reader rejects: refused with where, nothing written.
    (folder / "broken.xml").write_bytes(BROKEN)
    before = (folder / "new.qzf").read_bytes()
    line = BROKEN[: BROKEN.index(b"</Typo>")].count(b"\n") + 1
    assert run("--pack", "new.qzf", "broken.xml") == (
        b"", f"objtable: broken.xml:{line}:10: an end tag that does not match its element (object 1)\n".encode(), 1)
    assert run("--pack", "fresh.qzf", "broken.xml")[2] == 1
    assert (folder / "new.qzf").read_bytes() == before and not (folder / "fresh.qzf").exists()
    assert run("--pack", "x.qzf", "none.xml") == (b"", b"objtable: none.xml: could not open file: No such file or directory\n", 1)
    for usage in (["--pack", "x.qzf", "a.xml", "b.xml"], ["--pack", "x.qzf", "--json", "doc.xml"],
                  ["--like", "plain.qzf", "plain.qzf"], ["--level", "6", "plain.qzf"], ["--pack", "x.qzf", "--level", "10", "doc.xml"]):
        assert run(*usage)[2] == 2, usage
    assert sorted(name for name in os.listdir(folder) if name.startswith(".")) == []


def test_command_patterns(folder):
    stdout, stderr, status = run("*.qzf")
    assert status == 1 and stdout.startswith(b"Path," + HEAD)
    assert b"awkward.qzf," in stdout and b"plain.qzf,Lighthouse" in stdout
    stdout, _, status = run("**/plain.qzf")
    assert status == 0 and stdout.splitlines()[1:] == [b"plain.qzf,Lighthouse,1,2,0,0,Old Beacon"] + [
        b"sub/plain.qzf," + row for row in run("sub/plain.qzf")[0].splitlines()[1:]]
    assert run("none/*.qzf", "plain.qzf")[1:] == (b"objtable: none/*.qzf: no file matches the pattern\n", 1)
    # A name that exists is that file, whatever it holds.
    (folder / "map[1].qzf").write_bytes(container_of(PLAIN))
    (folder / "map1.qzf").write_bytes(container_of(rows_of(1)))
    assert run("map[1].qzf") == run("plain.qzf")
    assert objtable.expand_paths("map[1].qzf") == ["map[1].qzf"]
    assert objtable.expand_paths("map[0-9].qzf") == ["map1.qzf"]
    assert run("--document", "map[1].qzf")[0] == document(PLAIN)
    assert run("--document", "s*/plain.qzf")[0] == objtable.read_document("sub/plain.qzf")
