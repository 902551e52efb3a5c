"""What changed between two maps: objtable.compare and python3 -m objtable
--compare on the cases the library's tests read too, their frame's types,
and their failures."""

from __future__ import annotations

import csv
import io
import json
import pathlib

import pandas
import pytest

import objtable
from containers import comparison_cases, container_of
from test_command import run

FRAME_COLUMNS = ["kind", "before", "after", "field", "old", "new"]


CASES = comparison_cases()


def lines_of(rows) -> list[str]:
    return ["|".join("" if value is None or value is pandas.NA else str(value) for value in row) for row in rows]


@pytest.fixture(params=CASES, ids=[case[0] for case in CASES])
def case(request, tmp_path: pathlib.Path):
    name, before, after, expected = request.param
    (tmp_path / "before.qzf").write_bytes(container_of(before))
    (tmp_path / "after.qzf").write_bytes(container_of(after))
    return tmp_path / "before.qzf", tmp_path / "after.qzf", expected


def test_the_shared_cases_are_all_there():
    assert [case[0] for case in CASES] == ["identical", "rename", "move", "removal", "addition", "reordered", "together"]


def test_module_gives_each_case_from_paths_and_from_tables(case):
    before, after, expected = case
    from_paths = objtable.compare(before, after)
    assert list(from_paths.columns) == FRAME_COLUMNS
    assert lines_of(from_paths.itertuples(index=False)) == expected
    pandas.testing.assert_frame_equal(objtable.compare(objtable.read(before), objtable.read(after)), from_paths)


def test_command_gives_each_case_as_csv_and_as_json(case):
    before, after, expected = case
    stdout, stderr, status = run("--compare", str(before), str(after))
    assert (stderr, status) == (b"", 1 if expected else 0)
    rows = list(csv.reader(io.StringIO(stdout.decode("utf-8"), newline="")))
    assert rows[0] == FRAME_COLUMNS and lines_of(rows[1:]) == expected
    stdout, stderr, status = run("--compare", str(before), str(after), "--json")
    assert (stderr, status) == (b"", 1 if expected else 0)
    objects = [json.loads(line) for line in stdout.decode("utf-8").splitlines()]
    assert all(list(o) == FRAME_COLUMNS for o in objects)
    assert lines_of(o.values() for o in objects) == expected


def test_frame_types_and_raw_values(tmp_path):
    rows = [(b"Tower", b"1", b"2", b"0", b"1", b"Gate\xff"), (b"Wall", b"0", b"0", b"0", b"2", b"")]
    before = objtable.loads(container_of(rows), raw=True)
    changed = [(b"Tower", b"1", b"2", b"0", b"1", b"Door"), (b"Keep", b"5", b"5", b"0", b"2", b"")]
    after = objtable.loads(container_of(changed), raw=True)
    frame = objtable.compare(before, after)
    assert [str(dtype) for dtype in frame.dtypes] == ["object", "Int64", "Int64", "object", "object", "object"]
    assert frame.to_dict("records") == [
        {"kind": "changed", "before": 0, "after": 0, "field": "name", "old": b"Gate\xff", "new": b"Door"},
        {"kind": "removed", "before": 1, "after": pandas.NA, "field": "", "old": b"", "new": b""},
        {"kind": "added", "before": pandas.NA, "after": 1, "field": "", "old": b"", "new": b""},
    ]
    # str tables: bytes that are not UTF-8 come back through surrogateescape.
    text = objtable.compare(objtable.loads(container_of(rows)), objtable.loads(container_of(rows[:1])))
    assert lines_of(text.itertuples(index=False)) == ["removed|1||||"]
    empty = objtable.compare(before, before)
    assert empty.empty and list(empty.columns) == FRAME_COLUMNS


def test_slices_compare_as_the_rows_they_show():
    table = objtable.loads(container_of([(b"T", b"%d" % i, b"0", b"0", b"1", b"") for i in range(6)]))
    frame = objtable.compare(table[::2], table[1::2])
    assert lines_of(frame.itertuples(index=False)) == [f"changed|{i}|{i}|pos_x|{2 * i}|{2 * i + 1}" for i in range(3)]
    assert objtable.compare(table[::-1], table[::-1]).empty


def test_failures(tmp_path, write):
    good = write("good.qzf", container_of([(b"T", b"0", b"0", b"0", b"1", b"")]))
    missing = tmp_path / "missing.qzf"
    with pytest.raises(FileNotFoundError):
        objtable.compare(good, missing)
    with pytest.raises(objtable.ContainerError):
        objtable.compare(write("bad.qzf", b"not a container"), good)
    stdout, stderr, status = run("--compare", str(good), str(missing))
    assert (stdout, status) == (b"", 2)
    assert stderr.decode() == f"objtable: {missing}: could not open file: No such file or directory\n"
    usages = [["--compare", str(good)], ["--compare", str(good), str(good), str(good)], [], ["--compare", str(good), str(good), "--numeric"]]
    for usage in usages:
        stdout, stderr, status = run(*usage)
        assert (stdout, status) == (b"", 2) and stderr.startswith(b"usage:"), usage
