"""Many files in one process: read_many on threads against a loop of read,
and the pandas frames."""

from __future__ import annotations

import pathlib
import threading

import pandas
import pytest

import objtable
from containers import collection, container, container_of, document, rows_of


def _same(entry, expected) -> bool:
    if isinstance(expected, Exception):
        return type(entry) is type(expected) and entry.args == expected.args and entry.filename == expected.filename
    return entry == expected


def _read_each(paths):
    entries = []
    for path in paths:
        try:
            entries.append(objtable.read(path))
        except (OSError, objtable.Error) as error:
            entries.append(error)
    return entries


@pytest.fixture(scope="module")
def files(tmp_path_factory) -> list[pathlib.Path]:
    """500 files of 0 to 40 objects, every 10th broken in one of three ways
    (and one is missing)."""

    def broken(i, rows):
        return {
            0: container(document(rows), first_magic=b"XXX"),
            10: container(document(rows))[:-3],
            20: container(document(rows, tail=b"<Object><Type>x</Typo></Object>")),
        }.get(i % 30)

    return collection(tmp_path_factory.mktemp("many"), 500, 40, broken, lambda i: i == 251)


def test_read_many_on_eight_threads_equals_a_loop(files):
    expected = _read_each(files)
    assert sum(isinstance(entry, Exception) for entry in expected) == 51
    for _ in range(5):
        entries = objtable.read_many(files, workers=8)
        assert len(entries) == len(files)
        assert all(_same(entry, want) for entry, want in zip(entries, expected))


def test_read_many_from_several_python_threads_at_once(files):
    expected = _read_each(files)
    failures = []

    def run():
        for _ in range(3):
            if not all(_same(e, w) for e, w in zip(objtable.read_many(files, workers=2, raw=False), expected)):
                failures.append(1)

    threads = [threading.Thread(target=run) for _ in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(timeout=120)
    assert not failures and not any(thread.is_alive() for thread in threads)


def test_read_many_options(files):
    some = files[9:12] + files[251:252]
    entries = objtable.read_many(some, workers=1, raw=True)
    assert isinstance(entries[0], objtable.Table) and entries[0].raw
    assert isinstance(entries[1], objtable.ContainerError) and entries[1].filename == files[10]
    assert isinstance(entries[3], FileNotFoundError) and entries[3].filename == files[251]
    with pytest.raises(objtable.ContainerError) as caught:
        objtable.read_many(some, errors="raise")
    assert caught.value.filename == files[10]  # the first failure in path order
    assert objtable.read_many([]) == []
    assert len(objtable.read_many(iter(files[:3]), workers=64)) == 3  # more workers than files
    with pytest.raises(ValueError):
        objtable.read_many(files, errors="ignore")
    with pytest.raises(ValueError):
        objtable.read_many(files, workers=0)


def test_to_pandas_and_read_frame(files):
    table = objtable.read(files[5])
    frame = table.to_pandas()
    assert list(frame.columns) == list(objtable.COLUMNS)
    assert frame.values.tolist() == [list(row) for row in table]
    assert objtable.loads(container(document([]))).to_pandas().shape == (0, 6)
    # Past the first few thousand rows, where a column of repeating values
    # shares its strings and one of unique values stops trying.
    for raw in (False, True):
        big = objtable.loads(container_of(rows_of(9000)), raw=raw)
        assert big.to_pandas().values.tolist() == [list(row) for row in big]
        assert big[::-3].to_pandas().values.tolist() == [list(row) for row in big[::-3]]

    good = [path for path in files[1:9]]
    frame = objtable.read_frame(good)
    assert list(frame.columns) == ["path", *objtable.COLUMNS]
    expected = [[str(path), *row] for path in good for row in objtable.read(path)]
    assert frame.values.tolist() == expected
    assert objtable.read_frame([]).shape == (0, 7)
    with pytest.raises(objtable.ContainerError):
        objtable.read_frame(files[9:11])


def test_pandas_is_imported_only_when_asked(build_dir):
    import subprocess
    import sys

    code = "import sys, objtable; objtable.read_many([]); print('pandas' in sys.modules, 'dask' in sys.modules)"
    out = subprocess.run([sys.executable, "-c", code], stdout=subprocess.PIPE, check=True, text=True, timeout=60)
    assert out.stdout.split() == ["False", "False"]
    assert isinstance(pandas, object)


GIL_CHECK = """
import os, sys, threading, objtable
fifo, data = sys.argv[1], open(sys.argv[2], "rb").read()
for read in (lambda: objtable.read(fifo), lambda: objtable.read_many([fifo], workers=1)[0]):
    got = []
    reader = threading.Thread(target=lambda: got.append(read()))
    reader.start()
    # The reader blocks opening the FIFO until a writer comes: this thread
    # runs only if the read let go of the GIL.
    with open(fifo, "wb") as writer:
        writer.write(data)
    reader.join()
    assert len(got[0]) == 3, got
print("released")
"""


def test_the_gil_is_released_while_reading(tmp_path, write):
    import os
    import subprocess
    import sys

    fifo = tmp_path / "fifo.qzf"
    os.mkfifo(fifo)
    source = write("three.qzf", container(document(rows_of(3))))
    done = subprocess.run([sys.executable, "-c", GIL_CHECK, fifo, source], capture_output=True, text=True, timeout=60)
    assert (done.returncode, done.stdout) == (0, "released\n"), done.stderr
