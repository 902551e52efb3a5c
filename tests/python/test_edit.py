"""objtable.edit and edit_bytes: the changes, the value conversions and
refusals, and saving (over the source, into a folder that cannot take it,
and killed part way)."""

from __future__ import annotations

import math
import os
import pathlib
import random
import signal
import subprocess
import sys
import time
import zlib
from typing import Any, Callable

import pytest

import objtable
from containers import container, container_of, document, rows_of

ROWS = [
    (b"Tree", b"1", b"2", b"0", b"1", b"Oak"),
    (b"Rock", b"3", b"4", b"90", b"2", b"Fish &amp; Salt"),
    (b"Well", b"5", b"6", b"180", b"1", b"M\xe9rou"),
]


def values(table: objtable.Table) -> list[tuple[str, ...]]:
    return [tuple(row) for row in table]


def inflated(data: bytes) -> bytes:
    return zlib.decompress(data[52:])


@pytest.fixture
def source() -> bytes:
    return container_of(ROWS)


def test_no_change_keeps_the_document(source: bytes) -> None:
    edit = objtable.edit_bytes(source)
    assert inflated(edit.dumps()) == inflated(source)
    assert edit.preview() == objtable.loads(source)


def test_changes_read_back(source: bytes) -> None:
    edit = objtable.edit_bytes(source)
    assert edit.table == objtable.loads(source)
    edit.set(0, name="Elm", pos_x=12).remove(1).insert(type="Gate").insert(0, like=2, name="First")
    expected = [
        ("Well", "5", "6", "180", "1", "First"),
        ("Tree", "12", "2", "0", "1", "Elm"),
        ("Well", "5", "6", "180", "1", "M\udce9rou"),
        ("Well", "5", "6", "180", "1", "M\udce9rou"),
    ]
    expected[3] = ("Gate",) + expected[3][1:]
    assert values(edit.preview()) == expected
    assert values(objtable.loads(edit.dumps(level=9))) == expected
    # Set again, a value read from the table is written as it was.
    again = objtable.edit_bytes(source)
    for index, row in enumerate(again.table):
        again.set(index, **row._asdict())
    assert inflated(again.dumps()) == inflated(source)


@pytest.mark.parametrize(
    "value, escape, written",
    [
        ("Fish &amp; Salt", False, b"Fish &amp; Salt"),
        ("Fish & Salt > 2", True, b"Fish &amp; Salt &gt; 2"),
        ("M\udce9rou", False, b"M\xe9rou"),
        ("Caf\u00e9", False, "Caf\u00e9".encode()),
        (b"raw \xff bytes", False, b"raw \xff bytes"),
        (b"a &amp; b", True, b"a &amp; b"),
        (0, False, b"0"),
        (-12, False, b"-12"),
        (97.5, False, b"97.5"),
        (96.0, False, b"96.0"),
        (0.1, False, b"0.1"),
        (-0.0, False, b"-0.0"),
        (1e16, False, b"10000000000000000.0"),
        (5e-324, False, b"0." + b"0" * 323 + b"5"),
        (sys.float_info.max, False, b"17976931348623157" + b"0" * 292 + b".0"),
    ],
)
def test_values(source: bytes, value: Any, escape: bool, written: bytes) -> None:
    edit = objtable.edit_bytes(source).set(1, escape=escape, name=value)
    assert b"<Name>" + written + b"</Name>" in inflated(edit.dumps())
    raw = objtable.loads(edit.dumps(), raw=True)[1].name
    assert raw == written
    if isinstance(value, float):
        assert float(raw) == value and math.copysign(1, float(raw)) == math.copysign(1, value)


@pytest.mark.parametrize(
    "change, message",
    [
        (lambda e: e.set(3, type="A"), "object 3: no such object"),
        (lambda e: e.set(-1, type="A"), "object -1: no such object"),
        (lambda e: e.set(0, name="a<b"), "object 0, Name: the value holds '<', which would end it"),
        (lambda e: e.set(0, name="a&lt;b", escape=False), None),
        (lambda e: e.set(0, name="a<b", escape=True), None),
        (lambda e: e.set(0, name="a\0b"), "object 0, Name: the value holds a NUL byte, which would cut it"),
        (lambda e: e.set(0, player=" 1"), "object 0, Player: the value begins with whitespace, which the reader drops"),
        (lambda e: e.set(0, name="x" * 4097), "object 0, Name: the value is over 4096 bytes"),
        (lambda e: e.set(0, name="x" * 4094, escape=True), None),
        (lambda e: e.set(0, name="&" * 1000, escape=True), "object 0, Name: the value is over 4096 bytes"),
        (lambda e: e.set(0, pos_x=""), "object 0, PosX: the value is empty, and the reader needs its text"),
        (lambda e: e.set(0, pos_x=True), "object 0, PosX: a bool is not a value"),
        (lambda e: e.set(0, pos_y=math.nan), "object 0, PosY: nan is not a finite number"),
        (lambda e: e.set(0, pos_y=-math.inf), "object 0, PosY: -inf is not a finite number"),
        (lambda e: e.remove(0).set(0, name="A"), "object 0: the object is removed"),
        (lambda e: e.remove(0).remove(0), "object 0: the object is already removed"),
        (lambda e: e.insert(4), "insertion before object 4 (a copy of object 3): no such place: an insertion goes "
                                "before object 0 to the number of objects"),
        (lambda e: e.insert(0, like=5), "insertion before object 0 (a copy of object 5): no such object"),
        (lambda e: e.insert(1, orientation=""), "insertion before object 1 (a copy of object 0), Orientation: the "
                                                "value is empty, and the reader needs its text"),
    ],
)
def test_refusals(source: bytes, change: Callable[[objtable.Edit], Any], message: str | None) -> None:
    edit = objtable.edit_bytes(source)
    if message is None:
        change(edit)
        return
    before = edit.dumps()
    with pytest.raises(objtable.EditError) as raised:
        change(edit)
    assert str(raised.value) == message
    assert isinstance(raised.value, objtable.Error)
    # The Edit is as it was, the changes before the refused one kept.
    assert len(edit.preview()) in (len(ROWS), len(ROWS) - 1)
    if "removed" not in message:
        assert edit.dumps() == before


def test_a_refused_set_sets_none_of_its_values(source: bytes) -> None:
    edit = objtable.edit_bytes(source)
    with pytest.raises(objtable.EditError) as raised:
        edit.set(0, type="Pine", name="a<b")
    assert raised.value.object == 0 and raised.value.field == "name"
    assert edit.preview() == objtable.loads(source)


def test_an_emptied_name_over_a_later_text_is_refused() -> None:
    data = container(document([]).replace(b"<Objects>\n", b"<Objects>\n" + b"<O><T>a</T><P><X>1</X><Y>2</Y></P><R>0</R>"
                                          b"<S></S><L>1</L><S></S><N>one<b></b>two</N></O>"))
    edit = objtable.edit_bytes(data)
    before = edit.dumps()
    # At the call, all of its values or none.
    with pytest.raises(objtable.EditError, match="would make the element's next text the name") as raised:
        edit.set(0, type="b", name="")
    assert (raised.value.object, raised.value.field) == (0, "name")
    with pytest.raises(objtable.EditError, match="would make the element's next text the name") as raised:
        edit.insert(like=0, name="")
    assert raised.value.before == 1
    assert edit.dumps() == before
    assert edit.set(0, name="three").preview()[0].name == "three"


def test_the_table_and_the_rewrite_come_from_one_read(source: bytes, tmp_path: pathlib.Path) -> None:
    path = tmp_path / "map.qzf"
    path.write_bytes(source + b"after")
    edit = objtable.edit(path)
    assert edit.table == objtable.read(path)
    # The source is held inflated: changing the file does not change the edit.
    path.write_bytes(b"gone")
    edit.set(1, name="Cliff")
    assert edit.dumps() == objtable.edit_bytes(source + b"after").set(1, name="Cliff").dumps()
    assert edit.dumps().endswith(b"after")
    assert values(edit.save(tmp_path / "copy.qzf"))[1][5] == "Cliff"


def test_no_object_to_copy() -> None:
    with pytest.raises(objtable.EditError, match="the map has no object to copy"):
        objtable.edit_bytes(container_of([])).insert()


def test_sources_that_do_not_read_raise_as_read(write: Callable[[str, bytes], pathlib.Path]) -> None:
    with pytest.raises(FileNotFoundError):
        objtable.edit(write("x", b"").with_name("absent.qzf"))
    with pytest.raises(objtable.ContainerError):
        objtable.edit_bytes(b"QZF")
    with pytest.raises(objtable.DocumentError):
        objtable.edit(write("broken.qzf", container(document(ROWS)[:-40])))


def test_save_over_the_source(write: Callable[[str, bytes], pathlib.Path], source: bytes) -> None:
    path = write("map.qzf", source)
    table = objtable.edit(path).remove(0).save()
    assert len(table) == 2 and objtable.read(path) == table
    assert os.listdir(path.parent) == ["map.qzf"]
    target = path.with_name("other.qzf")
    assert objtable.edit(path).set(0, name="B").save(target)[0].name == "B"
    with pytest.raises(objtable.EditError, match="nothing to save over"):
        objtable.edit_bytes(source).save()


def test_a_failed_save_leaves_nothing(tmp_path: pathlib.Path, source: bytes) -> None:
    path = tmp_path / "map.qzf"
    path.write_bytes(source)
    with pytest.raises(FileNotFoundError):
        objtable.edit(path).save(tmp_path / "absent" / "map.qzf")
    with pytest.raises(IsADirectoryError):
        objtable.edit(path).save(tmp_path)
    assert sorted(os.listdir(tmp_path)) == ["map.qzf"]
    assert path.read_bytes() == source


SAVER = """
import sys, objtable
edit = objtable.edit(sys.argv[1])
for index in range(0, len(edit.table), 100):
    edit.set(index, name="Renamed")
sys.stdout.write("ready\\n"); sys.stdout.flush()
edit.save(level=9)
"""


def test_a_killed_save_leaves_the_old_file_or_the_new(tmp_path: pathlib.Path) -> None:
    old = container_of(rows_of(60000))
    path = tmp_path / "large.qzf"
    path.write_bytes(old)
    old_table = objtable.loads(old)
    new_table = objtable.edit_bytes(old)
    for index in range(0, len(old_table), 100):
        new_table.set(index, name="Renamed")
    expected_new = new_table.preview()
    generator = random.Random(28)
    env = dict(os.environ)
    for moment in range(20):
        path.write_bytes(old)
        child = subprocess.Popen([sys.executable, "-c", SAVER, str(path)], stdout=subprocess.PIPE, env=env)
        assert child.stdout is not None
        child.stdout.readline()
        time.sleep(generator.uniform(0, 0.25))
        child.send_signal(signal.SIGKILL)
        child.wait()
        table = objtable.read(path)
        assert table == old_table or table == expected_new, moment
        assert os.listdir(tmp_path) == ["large.qzf"] or all(
            name == "large.qzf" or name.startswith(".") for name in os.listdir(tmp_path)
        )


# write_frame: the frame's rows are the map's objects.
FRAME_ROWS = ROWS + [(b"Gate", b"7", b"8", b"270", b"0", b"East")]


@pytest.fixture
def frame_source(write: Callable[[str, bytes], pathlib.Path]) -> pathlib.Path:
    return write("frame.qzf", container_of(FRAME_ROWS))


def frame_case(path: pathlib.Path, **options: Any) -> Any:
    return objtable.read(path).to_pandas(**options)


def test_write_frame_renames_and_moves(frame_source: pathlib.Path, tmp_path: pathlib.Path) -> None:
    frame = frame_case(frame_source)
    frame.loc[1, "Name"] = "Salt &amp; Fish"
    target = tmp_path / "out.qzf"
    table = objtable.write_frame(target, frame, source=frame_source)
    assert table[1].name == "Salt &amp; Fish" and values(table)[2:] == values(objtable.read(frame_source))[2:]
    # Only that run changed.
    assert inflated(target.read_bytes()) == inflated(frame_source.read_bytes()).replace(
        b"Fish &amp; Salt", b"Salt &amp; Fish"
    )
    numeric = frame_case(frame_source, numeric=True)
    numeric.loc[2, "PosX"] = 97.5
    numeric.loc[3, "Player"] = 4
    table = objtable.write_frame(target, numeric, source=frame_source)
    assert (table[2].pos_x, table[3].player) == ("97.5", "4")
    assert values(table)[:2] == values(objtable.read(frame_source))[:2]
    numeric.loc[0, "PosY"] = math.nan
    with pytest.raises(objtable.EditError, match="a missing number"):
        objtable.write_frame(target, numeric, source=frame_source)


def test_write_frame_drops_appends_and_reorders(frame_source: pathlib.Path, tmp_path: pathlib.Path) -> None:
    import pandas

    frame = frame_case(frame_source)
    source = values(objtable.read(frame_source))
    target = tmp_path / "out.qzf"
    dropped = frame.drop(index=1)
    assert values(objtable.write_frame(target, dropped, source=frame_source)) == [source[0], source[2], source[3]]
    appended = pandas.concat([frame, frame.iloc[[0]].assign(Name="Copy")], ignore_index=True)
    assert values(objtable.write_frame(target, appended, source=frame_source)) == source + [source[0][:5] + ("Copy",)]
    reordered = frame.iloc[[3, 0, 1, 2]]
    assert values(objtable.write_frame(target, reordered, source=frame_source)) == [source[3]] + source[:3]
    # A new row between others is a copy of the source row above it.
    between = pandas.concat([frame.iloc[:2], frame.iloc[[1]].set_axis([99]).assign(Type="New"), frame.iloc[2:]])
    assert values(objtable.write_frame(target, between, source=frame_source))[2] == ("New",) + source[1][1:]


def test_write_frame_unescaped_and_raw(frame_source: pathlib.Path, tmp_path: pathlib.Path) -> None:
    target = tmp_path / "out.qzf"
    unescaped = frame_case(frame_source, unescape=True)
    assert unescaped.loc[1, "Name"] == "Fish & Salt"
    unescaped.loc[3, "Name"] = "East & West"
    table = objtable.write_frame(target, unescaped, source=frame_source, unescape=True)
    assert table[1].name == "Fish &amp; Salt" and table[3].name == "East &amp; West"
    raw = objtable.read(frame_source, raw=True).to_pandas()
    raw.loc[0, "Name"] = b"Ash \xff"
    table = objtable.write_frame(target, raw, source=frame_source)
    assert objtable.read(target, raw=True)[0].name == b"Ash \xff"
    assert values(table)[1:] == values(objtable.read(frame_source))[1:]
