"""objtable.check and check_document, and the command's --check and
--check-document: the findings as the library gives them, their places, and
the statuses."""

from __future__ import annotations

import json
import os
import subprocess
import sys

import pytest

import objtable
from containers import container, document, rows_of

ROWS = rows_of(3)
GOOD = document(ROWS)
# The second object's Skip element written self-closing, as XML tools write
# an empty element: the reader takes "/>" as part of the tag and reads on.
SELF_CLOSING = GOOD.replace(b"<Skip>-</Skip><Player>" + ROWS[1][4], b"<Skip/><Player>" + ROWS[1][4], 1)
ENV = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))


def place(doc: bytes, offset: int) -> tuple[int, int]:
    start = doc.rfind(b"\n", 0, offset) + 1
    return doc.count(b"\n", 0, offset) + 1, len(doc[start:offset].decode("utf-8", "surrogateescape")) + 1


def test_a_good_document_has_no_findings(tmp_path):
    assert objtable.check_document(GOOD) == []
    (tmp_path / "good.qzf").write_bytes(container(GOOD))
    assert objtable.check(tmp_path / "good.qzf") == []


def test_findings_are_named_tuples_in_place():
    findings = objtable.check_document(SELF_CLOSING)
    assert [f.kind for f in findings] == ["self-closing-tag", "document-error"]
    warning, error = findings
    assert isinstance(warning, objtable.Finding) and warning._fields == (
        "severity", "kind", "offset", "line", "column", "object", "excerpt", "message",
    )
    assert (warning.severity, warning.object) == ("warning", 1)
    assert warning.offset == SELF_CLOSING.index(b"<Skip/>") and warning.excerpt.startswith("<Skip/>")
    assert (warning.line, warning.column) == place(SELF_CLOSING, warning.offset)
    assert error.severity == "error" and (error.line, error.column) == place(SELF_CLOSING, error.offset)


def test_the_error_is_the_reads_fault(tmp_path):
    path = tmp_path / "broken.qzf"
    path.write_bytes(container(SELF_CLOSING))
    with pytest.raises(objtable.DocumentError) as caught:
        objtable.read(path)
    error = objtable.check(path)[-1]
    assert error.kind == "document-error"
    assert (error.offset, error.line, error.column, error.object) == (
        caught.value.offset, caught.value.line, caught.value.column, caught.value.object,
    )
    assert caught.value.args[0].endswith(": " + error.message)


def test_a_file_that_cannot_be_read_raises_as_read_does(tmp_path):
    with pytest.raises(FileNotFoundError):
        objtable.check(tmp_path / "missing.qzf")
    (tmp_path / "rejected.qzf").write_bytes(container(GOOD, third_version=3))
    with pytest.raises(objtable.ContainerError, match="third block version"):
        objtable.check(tmp_path / "rejected.qzf")


def test_check_document_takes_any_bytes_like():
    assert objtable.check_document(memoryview(SELF_CLOSING)) == objtable.check_document(bytearray(SELF_CLOSING))


def run(*args: str, cwd: os.PathLike[str]) -> tuple[str, str, int]:
    done = subprocess.run(
        [sys.executable, "-m", "objtable", *args], cwd=cwd, capture_output=True, timeout=60, env=ENV, text=True
    )
    return done.stdout, done.stderr, done.returncode


@pytest.fixture
def maps(tmp_path):
    (tmp_path / "good.qzf").write_bytes(container(GOOD))
    (tmp_path / "broken.qzf").write_bytes(container(SELF_CLOSING))
    (tmp_path / "good.xml").write_bytes(GOOD)
    (tmp_path / "quoted.xml").write_bytes(GOOD.replace(b'"1.0"', b"'1.0'").replace(b'"utf-8"', b"'utf-8'"))
    return tmp_path


def test_check_prints_compiler_lines_and_fails_on_an_error(maps):
    stdout, stderr, status = run("--check", "good.qzf", "broken.qzf", cwd=maps)
    warning, error = objtable.check(maps / "broken.qzf")
    assert stdout == (
        f"broken.qzf:{warning.line}:{warning.column}: warning: {warning.message} [self-closing-tag] (object 1)\n"
        f"broken.qzf:{error.line}:{error.column}: error: {error.message} [document-error] (object {error.object})\n"
    )
    assert (stderr, status) == ("", 1)


def test_warnings_alone_pass_and_unreadable_files_fail(maps):
    stdout, stderr, status = run("--check-document", "quoted.xml", "good.xml", cwd=maps)
    assert stdout.startswith("quoted.xml:1:1: warning: ") and "[declaration]\n" in stdout
    assert "(object" not in stdout.splitlines()[0]
    assert status == 1  # single quotes in the declaration: the reader fails at the text's end
    assert run("--check-document", "good.xml", cwd=maps) == ("", "", 0)
    stdout, stderr, status = run("--check", "missing.qzf", "good.qzf", cwd=maps)
    assert (stdout, stderr, status) == ("", "objtable: missing.qzf: could not open file: No such file or directory\n", 1)


def test_json_lines_carry_every_key(maps):
    stdout, _, status = run("--check", "--json", "broken.qzf", cwd=maps)
    records = [json.loads(line) for line in stdout.splitlines()]
    expected = [{"path": "broken.qzf", **f._asdict()} for f in objtable.check(maps / "broken.qzf")]
    assert records == expected and status == 1
    assert list(records[0]) == ["path", "severity", "kind", "offset", "line", "column", "object", "excerpt", "message"]


@pytest.mark.parametrize("extra", [["--html", "x.html"], ["--output-dir", "out"], ["--numeric"], ["--check-document"]])
def test_check_with_other_outputs_is_bad_usage(maps, extra):
    assert run("--check", *extra, "good.qzf", cwd=maps)[2] == 2
