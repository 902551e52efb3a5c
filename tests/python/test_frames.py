"""One frame from many files with the failures kept, path patterns,
pickling across processes and progress reports."""

from __future__ import annotations

import multiprocessing
import os
import pathlib
import pickle
import sys
import threading

import pandas
import pytest

import objtable
from containers import container, container_of, document, rows_of


@pytest.fixture
def maps(tmp_path: pathlib.Path) -> pathlib.Path:
    """maps/a.qzf (3 rows), maps/b.qzf (rejected), maps/c.qzf (1 row),
    maps/deep/d.qzf (2 rows), maps/deep/e.qzf (broken), maps/notes.txt."""
    folder = tmp_path / "maps"
    (folder / "deep").mkdir(parents=True)
    (folder / "a.qzf").write_bytes(container_of(rows_of(3, 1)))
    (folder / "b.qzf").write_bytes(container(document(rows_of(1)), third_version=3))
    (folder / "c.qzf").write_bytes(container_of(rows_of(1, 2)))
    (folder / "deep" / "d.qzf").write_bytes(container_of(rows_of(2, 3)))
    (folder / "deep" / "e.qzf").write_bytes(container(document(rows_of(2), tail=b"<Object><Type>x</Typo></Object>")))
    (folder / "notes.txt").write_bytes(b"not a container")
    return folder


def by_pandas(paths: list[str], **options: bool) -> pandas.DataFrame:
    """The frame read_frame must give, built by pandas from each file's frame."""
    parts = []
    for path in paths:
        part = objtable.read(path).to_pandas(**options)
        part.insert(0, "path", path)
        parts.append(part)
    frame = pandas.concat(parts, ignore_index=True)
    if options.get("numeric"):
        frame["Type"] = frame["Type"].astype(object).astype("category")
    return frame


@pytest.mark.parametrize("numeric", [False, True])
def test_read_frame_keeps_going_past_failures(maps, numeric):
    paths = [str(maps / name) for name in ("a.qzf", "b.qzf", "missing.qzf", "c.qzf", "deep/d.qzf", "deep/e.qzf")]
    frame, failures = objtable.read_frame(paths, numeric=numeric, errors="return", workers=3)
    good = [paths[0], paths[3], paths[4]]
    pandas.testing.assert_frame_equal(frame, by_pandas(good, numeric=numeric))
    assert isinstance(frame.index, pandas.RangeIndex) and isinstance(failures.index, pandas.RangeIndex)
    assert list(failures.columns) == ["path", "error", "message"]
    assert failures["path"].tolist() == [paths[1], paths[2], paths[5]]
    assert failures["error"].tolist() == ["ContainerError", "FileNotFoundError", "DocumentError"]
    for message, path in zip(failures["message"], [paths[1], paths[2], paths[5]]):
        with pytest.raises((objtable.Error, OSError)) as raised:
            objtable.read(path)
        assert message == objtable.failure_message(raised.value)
    assert failures["message"][1] == "could not open file: No such file or directory"
    # errors="raise": the first failure in path order, whichever thread read it first.
    with pytest.raises(objtable.ContainerError) as raised:
        objtable.read_frame(paths, numeric=numeric)
    assert raised.value.filename == paths[1]
    pandas.testing.assert_frame_equal(objtable.read_frame(good, numeric=numeric), frame)


def test_read_frame_of_nothing_and_of_empty_tables(maps):
    frame, failures = objtable.read_frame([], errors="return")
    assert list(frame.columns) == ["path", *objtable.COLUMNS] and len(frame) == len(failures) == 0
    (maps / "empty.qzf").write_bytes(container_of([]))
    frame = objtable.read_frame([maps / "empty.qzf", maps / "c.qzf"], numeric=True, unescape=True)
    assert frame["path"].tolist() == [str(maps / "c.qzf")] and frame["Player"].dtype == pandas.Int64Dtype()
    with pytest.raises(ValueError, match="errors"):
        objtable.read_frame([], errors="ignore")  # type: ignore[call-overload]


def test_patterns_and_single_paths(maps, monkeypatch):
    monkeypatch.chdir(maps.parent)
    assert objtable.expand_paths("maps/*.qzf") == ["maps/a.qzf", "maps/b.qzf", "maps/c.qzf"]
    assert objtable.expand_paths("maps/**/*.qzf") == [
        "maps/a.qzf", "maps/b.qzf", "maps/c.qzf", "maps/deep/d.qzf", "maps/deep/e.qzf"]
    assert objtable.expand_paths(b"maps/[ac].qzf") == [b"maps/a.qzf", b"maps/c.qzf"]
    assert objtable.expand_paths(pathlib.Path("maps") / "deep" / "?.qzf") == ["maps/deep/d.qzf", "maps/deep/e.qzf"]
    # A single path is one path, never its characters; an iterable is taken literally.
    assert objtable.expand_paths("maps/a.qzf") == ["maps/a.qzf"]
    assert objtable.expand_paths(pathlib.Path("maps/a.qzf")) == [pathlib.Path("maps/a.qzf")]
    assert objtable.expand_paths(["maps/*.qzf"]) == ["maps/*.qzf"]
    assert len(objtable.read_many("maps/a.qzf")) == 1
    frame = objtable.read_frame("maps/*.qzf", errors="return")[0]
    assert sorted(set(frame["path"])) == ["maps/a.qzf", "maps/c.qzf"]
    with pytest.raises(FileNotFoundError, match=r"maps/\*\.csv") as raised:
        objtable.read_many("maps/*.csv")
    assert raised.value.filename == "maps/*.csv"
    (maps / "[x].qzf").write_bytes(container_of(rows_of(1)))
    entry = objtable.read_many(["maps/[x].qzf"])[0]  # literal in a list
    assert isinstance(entry, objtable.Table)


@pytest.mark.parametrize("raw", [False, True])
def test_tables_pickle_to_equal_tables(maps, raw):
    table = objtable.read(maps / "a.qzf", raw=raw)
    for part in (table, table[::-2], table[1:1], objtable.loads(container_of([]), raw=raw)):
        for protocol in (2, pickle.HIGHEST_PROTOCOL):
            copy = pickle.loads(pickle.dumps(part, protocol))
            assert type(copy) is objtable.Table and copy == part and copy.raw == raw and list(copy) == list(part)
    long_values = objtable.loads(container_of([(b"T" * 4000, b"1", b"2", b"3", b"4", "é".encode() * 2000)]))
    assert pickle.loads(pickle.dumps(long_values)) == long_values
    with pytest.raises(ValueError, match="cut short"):
        objtable.Table.__new__(objtable.Table).__setstate__((False, b"\x05\x00\x00\x00ab"))


def test_tables_and_errors_cross_processes(maps):
    paths = [str(maps / "a.qzf"), str(maps / "deep" / "d.qzf")]
    with multiprocessing.get_context("spawn").Pool(2) as pool:
        tables = pool.map(objtable.read, paths)
        error = None
        try:
            pool.apply(objtable.read, (str(maps / "deep" / "e.qzf"),))
        except objtable.DocumentError as raised:
            error = raised
    assert tables == [objtable.read(path) for path in paths]
    assert isinstance(error, objtable.DocumentError) and error.filename.endswith("e.qzf")
    assert isinstance(error.objects, objtable.Table) and error.objects == objtable.read_many([maps / "deep" / "e.qzf"])[0].objects


def test_progress_is_reported_in_the_calling_thread(maps):
    paths = [maps / "a.qzf", maps / "missing.qzf", maps / "c.qzf"] * 40
    calls: list[tuple[int, int, int]] = []
    entries = objtable.read_many(paths, 2, progress=lambda done, total: calls.append((done, total, threading.get_ident())))
    assert len(entries) == 120
    assert calls[-1][:2] == (120, 120) and [call[:2] for call in calls].count((120, 120)) == 1
    assert all(thread == threading.get_ident() and total == 120 for _, total, thread in calls)
    assert [done for done, _, _ in calls] == sorted(done for done, _, _ in calls)
    calls.clear()
    objtable.read_frame([], progress=lambda done, total: calls.append((done, total, 0)))
    assert calls == [(0, 0, 0)]

    def stop(done: int, total: int) -> None:
        raise KeyboardInterrupt

    with pytest.raises(KeyboardInterrupt):
        objtable.read_many(paths, 2, progress=stop)
    with pytest.raises(TypeError, match="progress"):
        objtable.read_many(paths, progress=5)  # type: ignore[arg-type]


def test_progress_bar_on_standard_error(maps, capsys, monkeypatch):
    objtable.read_frame([maps / "a.qzf"] * 5, progress=True)
    captured = capsys.readouterr()
    assert captured.out == "" and "5/5" in captured.err
    monkeypatch.setitem(sys.modules, "tqdm", None)  # as if python3-tqdm were not installed
    with pytest.raises(ImportError, match="python3-tqdm"):
        objtable.read_many([maps / "a.qzf"], progress=True)
    objtable.read_many([maps / "a.qzf"])  # no bar asked: no tqdm needed


def test_plot_imports_plotting_only_when_called(maps):
    code = (
        "import sys, objtable; t = objtable.read(sys.argv[1]); "
        "print('objtable.plotting' in sys.modules, 'matplotlib' in sys.modules, 'pandas' in sys.modules)"
    )
    import subprocess

    done = subprocess.run([sys.executable, "-c", code, str(maps / "a.qzf")], capture_output=True, text=True, check=True,
                          env={**os.environ, "PYTHONPATH": os.path.dirname(os.path.dirname(objtable.__file__))})
    assert done.stdout.split() == ["False", "False", "False"]
