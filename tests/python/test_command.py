"""The companion command, python3 -m objtable: a table of invocations with
the standard output, standard error and status each gives."""

from __future__ import annotations

import csv
import io
import os
import subprocess
import sys

import pytest

import objtable
from containers import container, container_of, document, rows_of

PLAIN = [(b"Lighthouse", b"1", b"2", b"0", b"0", b"Old Beacon")]
AWKWARD = [(b"a,b", b"1", b"2", b"3", b"4", b'two\nlines "q"'), (b"\xff", b"1", b"2", b"3", b"4", b"")]
HEAD = b"Type,PosX,PosY,Orientation,Player,Name\r\n"


@pytest.fixture
def folder(tmp_path, monkeypatch):
    (tmp_path / "plain.qzf").write_bytes(container_of(PLAIN))
    (tmp_path / "awkward.qzf").write_bytes(container_of(AWKWARD))
    (tmp_path / "rejected.qzf").write_bytes(container(document(PLAIN), third_version=3))
    (tmp_path / "broken.qzf").write_bytes(container(document(PLAIN, tail=b"<Object><Type>x</Typo></Object>")))
    (tmp_path / "sub").mkdir()
    (tmp_path / "sub" / "plain.qzf").write_bytes(container_of(rows_of(2)))
    monkeypatch.chdir(tmp_path)
    return tmp_path


# The package this test imported, for the command's interpreter too.
ENV = {**os.environ, "PYTHONPATH": os.path.dirname(os.path.dirname(os.path.abspath(objtable.__file__)))}


def run(*args: str) -> tuple[bytes, bytes, int]:
    done = subprocess.run([sys.executable, "-m", "objtable", *args], capture_output=True, timeout=60, env=ENV)
    return done.stdout, done.stderr, done.returncode


def broken_reason() -> str:
    """The failure line's reason: the message, then where the fault is."""
    try:
        objtable.read("broken.qzf")
    except objtable.DocumentError as error:
        assert error.object == 1 and error.line is not None and error.column is not None
        return f"{error.args[0]} (line {error.line}, column {error.column}, object 1)"
    raise AssertionError("broken.qzf was read")


CASES = [
    (["plain.qzf"], HEAD + b"Lighthouse,1,2,0,0,Old Beacon\r\n", b"", 0),
    (["awkward.qzf"], HEAD + b'"a,b",1,2,3,4,"two\nlines ""q"""\r\n\xff,1,2,3,4,\r\n', b"", 0),
    (
        ["plain.qzf", "sub/plain.qzf"],
        b"Path," + HEAD + b"plain.qzf,Lighthouse,1,2,0,0,Old Beacon\r\n"
        b"sub/plain.qzf,Kind0,0.5,-0,0,0,N0\r\nsub/plain.qzf,Kind1,1.5,-0,45,1,N1\r\n",
        b"",
        0,
    ),
    (
        ["missing.qzf", "plain.qzf", "rejected.qzf", "broken.qzf"],
        b"Path," + HEAD + b"plain.qzf,Lighthouse,1,2,0,0,Old Beacon\r\n",
        b"objtable: missing.qzf: could not open file: No such file or directory\n"
        b"objtable: rejected.qzf: container rejected: header check failed: third block version\n"
        b"objtable: broken.qzf: BROKEN\n",
        1,
    ),
    (["sub"], HEAD, b"objtable: sub: could not open file: Is a directory\n", 1),
    (
        ["--json", "awkward.qzf"],
        b'{"Type": "a,b", "PosX": "1", "PosY": "2", "Orientation": "3", "Player": "4", "Name": "two\\nlines \\"q\\""}\n'
        b'{"Type": "\xff", "PosX": "1", "PosY": "2", "Orientation": "3", "Player": "4", "Name": ""}\n',
        b"",
        0,
    ),
    (
        ["--json", "plain.qzf", "rejected.qzf"],
        b'{"Path": "plain.qzf", "Type": "Lighthouse", "PosX": "1", "PosY": "2", "Orientation": "0", "Player": "0", '
        b'"Name": "Old Beacon"}\n',
        b"objtable: rejected.qzf: container rejected: header check failed: third block version\n",
        1,
    ),
    (["--version"], f"objtable {objtable.__version__}\n".encode(), b"", 0),
]


@pytest.mark.parametrize("args, stdout, stderr, status", CASES, ids=[" ".join(case[0]) for case in CASES])
def test_invocations(folder, args, stdout, stderr, status):
    assert run(*args) == (stdout, stderr.replace(b"BROKEN", broken_reason().encode()), status)


def test_a_fault_before_the_list_names_no_object(folder):
    (folder / "early.qzf").write_bytes(container(b"\n\n  <Scenario></Scenario>"))
    assert run("early.qzf") == (HEAD, b"objtable: early.qzf: document error at byte 4: no XML declaration (line 3, column 3)\n", 1)


@pytest.mark.parametrize("args", [[], ["--no-such-option", "plain.qzf"], ["--workers", "0", "plain.qzf"], ["--workers", "x", "a"]])
def test_bad_usage_exits_2_with_usage_on_stderr(folder, args):
    stdout, stderr, status = run(*args)
    assert (stdout, status) == (b"", 2)
    assert stderr.startswith(b"usage: python3 -m objtable")


def test_help(folder):
    stdout, stderr, status = run("--help")
    assert status == 0 and stderr == b""
    for word in (b"--json", b"--output-dir", b"--version", b"Path column", b"Exit status"):
        assert word in stdout


def test_csv_reads_back_to_the_values(folder):
    stdout, _, _ = run("awkward.qzf", "plain.qzf")
    rows = list(csv.reader(io.StringIO(stdout.decode("utf-8", "surrogateescape"), newline="")))
    values = [[value.decode("utf-8", "surrogateescape") for value in row] for row in AWKWARD + PLAIN]
    assert rows[1:] == [[path, *row] for path, row in zip(["awkward.qzf"] * 2 + ["plain.qzf"], values)]


def test_output_dir(folder):
    stdout, stderr, status = run("--output-dir", "out", "plain.qzf", "awkward.qzf", "rejected.qzf", "sub/plain.qzf")
    assert stdout == b"" and status == 1
    assert stderr == (
        b"objtable: rejected.qzf: container rejected: header check failed: third block version\n"
        b"objtable: sub/plain.qzf: another input already wrote plain.csv\n"
    )
    assert sorted(os.listdir("out")) == ["awkward.csv", "plain.csv"]
    assert (folder / "out" / "plain.csv").read_bytes() == HEAD + b"Lighthouse,1,2,0,0,Old Beacon\r\n"
    assert run("--json", "--output-dir", "out", "plain.qzf") == (b"", b"", 0)
    assert (folder / "out" / "plain.jsonl").read_bytes().startswith(b'{"Type": "Lighthouse"')


def test_a_reader_that_goes_away(folder):
    many = ["plain.qzf"] * 20000
    process = subprocess.Popen([sys.executable, "-m", "objtable", *many], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=ENV)
    process.stdout.read(10)
    process.stdout.close()
    _, stderr = process.communicate(timeout=60)
    assert process.returncode == 1 and b"Traceback" not in stderr


NUMBERS = [(b"Tower", b"96", b"-0", b"1e999", b"+7", b"a &amp; b"), (b"W&#xe9;", b"x", b".5", b"1e-400", b"1.5", b"&#65;")]


@pytest.fixture
def numbers(folder):
    (folder / "numbers.qzf").write_bytes(container_of(NUMBERS))
    return folder


NUMERIC_CASES = [
    (["--numeric", "numbers.qzf"], HEAD + b"Tower,96.0,-0.0,inf,7,a &amp; b\r\nW&#xe9;,,0.5,0.0,,&#65;\r\n"),
    (["--unescape", "numbers.qzf"], HEAD + b"Tower,96,-0,1e999,+7,a & b\r\nW\xc3\xa9,x,.5,1e-400,1.5,A\r\n"),
    (
        ["--numeric", "--unescape", "--json", "numbers.qzf"],
        b'{"Type": "Tower", "PosX": 96.0, "PosY": -0.0, "Orientation": null, "Player": 7, "Name": "a & b"}\n'
        b'{"Type": "W\xc3\xa9", "PosX": null, "PosY": 0.5, "Orientation": 0.0, "Player": null, "Name": "A"}\n',
    ),
    (
        ["--numeric", "numbers.qzf", "plain.qzf"],
        b"Path," + HEAD + b"numbers.qzf,Tower,96.0,-0.0,inf,7,a &amp; b\r\nnumbers.qzf,W&#xe9;,,0.5,0.0,,&#65;\r\n"
        b"plain.qzf,Lighthouse,1.0,2.0,0.0,0,Old Beacon\r\n",
    ),
]


@pytest.mark.parametrize("args, stdout", NUMERIC_CASES, ids=[" ".join(case[0]) for case in NUMERIC_CASES])
def test_numeric_and_unescape(numbers, args, stdout):
    assert run(*args) == (stdout, b"", 0)


def test_numbers_in_csv_read_back_as_floats(numbers):
    stdout, _, _ = run("--numeric", "numbers.qzf")
    rows = list(csv.reader(io.StringIO(stdout.decode(), newline="")))[1:]
    assert [float(row[1] or "nan") for row in rows][0] == 96.0 and rows[1][1] == ""


def run_with_input(data: bytes, *args: str) -> tuple[bytes, bytes, int]:
    done = subprocess.run([sys.executable, "-m", "objtable", *args], input=data, capture_output=True, timeout=60, env=ENV)
    return done.stdout, done.stderr, done.returncode


def test_dash_reads_standard_input(folder):
    plain = (folder / "plain.qzf").read_bytes()
    assert run_with_input(plain, "-") == (HEAD + b"Lighthouse,1,2,0,0,Old Beacon\r\n", b"", 0)
    assert run_with_input(plain, "-", "plain.qzf") == (
        b"Path," + HEAD + b"-,Lighthouse,1,2,0,0,Old Beacon\r\nplain.qzf,Lighthouse,1,2,0,0,Old Beacon\r\n", b"", 0)
    assert run_with_input(b"not a container", "-") == (
        HEAD, b"objtable: -: container rejected: header check failed: first block magic\n", 1)
    assert run_with_input(plain, "--output-dir", "out", "-") == (b"", b"", 0)
    assert (folder / "out" / "stdin.csv").read_bytes() == HEAD + b"Lighthouse,1,2,0,0,Old Beacon\r\n"


def test_output_dir_names_and_failures(folder):
    (folder / "harbour.map.qzf").write_bytes((folder / "plain.qzf").read_bytes())
    assert run("--output-dir", "out", "harbour.map.qzf") == (b"", b"", 0)
    assert os.listdir("out") == ["harbour.map.csv"]
    (folder / "file").write_bytes(b"")
    assert run("--output-dir", "file/out", "plain.qzf") == (
        b"", b"objtable: file/out: could not create the output directory: Not a directory\n", 1)
    (folder / "out" / "plain.csv").mkdir()
    stdout, stderr, status = run("--output-dir", "out", "plain.qzf")
    assert (stdout, status) == (b"", 1) and stderr.startswith(b"objtable: plain.qzf: could not write out/plain.csv")


def test_progress_bar(folder):
    stdout, stderr, status = run("--progress", "plain.qzf", "plain.qzf", "missing.qzf")
    assert status == 1 and stdout.count(b"Lighthouse") == 2
    assert b"3/3" in stderr and b"objtable: missing.qzf: could not open file" in stderr
