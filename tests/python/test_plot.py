"""objtable.plot and Table.plot: scatter offsets by player (or type), arrows
along the orientation (0 degrees along +x, counter-clockwise, y up), the
objects left out, the same map from a Table and from its frames."""

from __future__ import annotations

import math
import subprocess
import sys

import matplotlib

matplotlib.use("Agg")

import numpy  # noqa: E402
import pandas  # noqa: E402
import pytest  # noqa: E402
from matplotlib import pyplot  # noqa: E402
from matplotlib.collections import PathCollection  # noqa: E402
from matplotlib.quiver import Quiver  # noqa: E402

import objtable  # noqa: E402
from containers import container_of  # noqa: E402

ROWS = [
    (b"Lighthouse", b"1", b"2", b"0", b"1", b"a"),
    (b"Frigate", b"3", b"-4", b"90", b"0", b"b"),
    (b"Buoy", b"-1.5", b"0", b"180", b"1", b"c"),
    (b"Drifter", b"north", b"7", b"45", b"1", b"d"),  # left out: PosX is not a number
    (b"Frigate", b"5", b"6", b"270", b"10", b"e"),
    (b"Wreck", b"2", b"y", b"30", b"0", b"f"),  # left out: PosY is not a number
    (b"Frigate", b"0", b"1", b"unknown", b"2", b"g"),  # no arrow
]


@pytest.fixture
def table_path(write):
    return write("plot.qzf", container_of(ROWS))


@pytest.fixture
def table(table_path):
    return objtable.read(table_path)


def scatters(ax) -> dict[str, list[list[float]]]:
    return {c.get_label(): c.get_offsets().tolist() for c in ax.collections if isinstance(c, PathCollection)}


def arrows(ax) -> list[tuple[float, float, float, float]]:
    found = []
    for quiver in (c for c in ax.collections if isinstance(c, Quiver)):
        for (x, y), u, v in zip(quiver.XY, quiver.U, quiver.V):
            found.append((x, y, round(float(u), 9), round(float(v), 9)))
    return sorted(found)


def legend_texts(ax) -> list[str]:
    return [text.get_text() for text in ax.get_legend().get_texts()]


@pytest.fixture(autouse=True)
def close_figures():
    yield
    pyplot.close("all")


@pytest.mark.parametrize("source", ["table", "method", "frame", "numeric frame", "read_frame"])
def test_one_scatter_per_player_at_the_numeric_positions(table, table_path, source):
    if source == "table":
        ax = objtable.plot(table)
    elif source == "method":
        ax = table.plot()
    elif source == "frame":
        ax = objtable.plot(table.to_pandas())
    elif source == "numeric frame":
        ax = objtable.plot(table.to_pandas(numeric=True))
    else:
        ax = objtable.plot(objtable.read_frame([table_path], numeric=True))
    assert scatters(ax) == {
        "Player 0": [[3.0, -4.0]],
        "Player 1": [[1.0, 2.0], [-1.5, 0.0]],
        "Player 2": [[0.0, 1.0]],
        "Player 10": [[5.0, 6.0]],
    }
    assert legend_texts(ax) == ["Player 0", "Player 1", "Player 2", "Player 10", "2 objects left out: position not a number"]
    assert ax.get_aspect() == 1.0


def test_arrows_point_along_the_orientation_counter_clockwise_from_x(table):
    ax = objtable.plot(table)
    assert arrows(ax) == sorted(
        [(1.0, 2.0, 1.0, 0.0), (3.0, -4.0, 0.0, 1.0), (-1.5, 0.0, -1.0, 0.0), (5.0, 6.0, 0.0, -1.0)]
    )
    assert all(quiver.angles == "uv" for quiver in ax.collections if isinstance(quiver, Quiver))
    assert arrows(objtable.plot(table, arrows=False)) == []


def test_coloured_by_type_on_a_given_axes(table):
    figure, ax = pyplot.subplots()
    assert objtable.plot(table, ax=ax, color_by="type") is ax
    assert scatters(ax) == {"Buoy": [[-1.5, 0.0]], "Frigate": [[3.0, -4.0], [5.0, 6.0], [0.0, 1.0]], "Lighthouse": [[1.0, 2.0]]}
    colours = [tuple(c.get_facecolor()[0]) for c in ax.collections if isinstance(c, PathCollection)]
    assert len(set(colours)) == 3
    with pytest.raises(ValueError, match="color_by"):
        objtable.plot(table, color_by="name")


def test_a_value_shaped_like_legend_markup_is_a_plain_label(write):
    rows = [(b"_hidden", b"1", b"1", b"0", b"0", b""), (b"$x^2$ &amp; co", b"2", b"2", b"0", b"0", b"")]
    ax = objtable.plot(objtable.read(write("labels.qzf", container_of(rows))), color_by="type")
    figure = ax.get_figure()
    figure.canvas.draw()  # mathtext would fail or change the text here
    assert [text.replace("\u200b", "").replace("\\$", "$") for text in legend_texts(ax)] == ["$x^2$ & co", "_hidden"]


def test_an_empty_table_gives_empty_axes(write):
    ax = objtable.plot(objtable.read(write("empty.qzf", container_of([]))))
    assert scatters(ax) == {} and ax.get_legend() is None


def test_importing_objtable_does_not_import_matplotlib():
    code = "import sys, objtable; objtable.Table.plot; print('matplotlib' in sys.modules)"
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60, check=True)
    assert done.stdout.strip() == "False"


def test_numbers_follow_the_page_rule():
    from objtable.plotting import _number

    for text, value in [("1e3", 1000.0), ("-.5", -0.5), ("+7.", 7.0), ("0x10", None), ("1,5", None), (" 1", None),
                        ("inf", None), ("nan", None), ("\u0661", None), ("", None)]:
        number = _number(text)
        assert (math.isnan(number) if value is None else number == value), text
    assert _number(numpy.float64(2.5)) == 2.5 and math.isnan(_number(pandas.NA))
