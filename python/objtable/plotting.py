"""A map of a table's objects with matplotlib (imported only here).

Orientation convention, the same as the HTML page's: y grows upwards; an
Orientation of 0 degrees points along +x and angles turn counter-clockwise
(90 points along +y).
"""

from __future__ import annotations

import math
import re

from . import _internals, _objtable

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Sequence

_INTEGER = re.compile(r"[+-]?[0-9]+", re.ASCII)
_REFERENCE = re.compile(r"&(lt|gt|amp|quot|apos|#[0-9]+|#x[0-9a-fA-F]+);")
_NAMED = {"lt": "<", "gt": ">", "amp": "&", "quot": '"', "apos": "'"}


def _text(value: Any) -> str:
    if isinstance(value, bytes):
        return value.decode("utf-8", "replace")
    return value if isinstance(value, str) else str(value)


def _number(value: Any) -> float:
    """A value as a number: numbers as they are, text only when the whole of
    it is a decimal number (the frames' and the page's rule), anything else NaN."""
    if isinstance(value, bytes):
        return _objtable.number_of(value)
    if isinstance(value, str):
        # Any surrogate makes bytes that are not ASCII, so not a number.
        return _objtable.number_of(value.encode("utf-8", "surrogatepass"))
    try:
        return math.nan if value is None else float(value)
    except (TypeError, ValueError):
        return math.nan


def _decoded_reference(match: re.Match[str]) -> str:
    body = match.group(1)
    if body[0] != "#":
        return _NAMED[body]
    code = int(body[2:], 16) if body[1] == "x" else int(body[1:])
    if not 1 <= code <= 0x10FFFF or 0xD800 <= code <= 0xDFFF:
        return match.group(0)
    return chr(code)


def _decode(text: str) -> str:
    return _REFERENCE.sub(_decoded_reference, text) if "&" in text else text


def _key(value: Any) -> str:
    """A row's group as text: a numeric frame's 1.0 is the table's "1"."""
    if isinstance(value, (str, bytes)):
        return _text(value)
    number = _number(value)
    if math.isnan(number):
        return "not a number"
    return str(int(number)) if number.is_integer() else repr(number)


def _group_order(key: str) -> tuple[int, float, str]:
    # Integers numerically first, then other values by text (the page's order).
    return (0, int(key), key) if _INTEGER.fullmatch(key) else (1, 0.0, key)


def _label(text: str) -> str:
    # A legend hides labels starting with "_"; "$" would start mathtext.
    text = text.replace("$", r"\$")
    return "\u200b" + text if text.startswith("_") else text


def _columns(data: Any) -> dict[str, Sequence[Any]]:
    if not hasattr(data, "columns"):  # a Table, or any sequence of rows: no pandas needed
        columns = list(zip(*data)) or [()] * len(_internals.COLUMNS)
        return dict(zip(_internals.COLUMNS, columns))
    missing = [name for name in _internals.COLUMNS[:5] if name not in data]
    if missing:
        raise ValueError(f"the frame has no column {', '.join(missing)}")
    return {name: list(data[name]) for name in _internals.COLUMNS[:5]}


def plot(data: Any, *, ax: Any = None, color_by: str = "player", arrows: bool = True) -> Any:
    """Draw the objects of ``data`` (a Table, or a frame from to_pandas or
    read_frame, numeric or not) at (PosX, PosY): one scatter per player, or
    per type with ``color_by="type"``, equal axes, a legend; with ``arrows``
    a short arrow per object pointing along its Orientation (0 degrees along
    +x, counter-clockwise, y up). Objects whose position is not a number are
    left out and counted in the legend. Returns the matplotlib Axes."""
    if color_by not in ("player", "type"):
        raise ValueError(f"color_by must be 'player' or 'type', not {color_by!r}")
    try:
        import matplotlib.pyplot as pyplot
        import numpy
    except ImportError as error:
        raise _internals.missing_package("matplotlib", "plot", "python3-matplotlib", "objtable.plot") from error

    columns = _columns(data)
    x = numpy.array([_number(value) for value in columns["PosX"]], dtype=float)
    y = numpy.array([_number(value) for value in columns["PosY"]], dtype=float)
    angle = numpy.radians(numpy.array([_number(value) for value in columns["Orientation"]], dtype=float))
    keys = [_key(value) for value in columns["Player" if color_by == "player" else "Type"]]
    placed = numpy.isfinite(x) & numpy.isfinite(y)

    if ax is None:
        _, ax = pyplot.subplots()
    groups = sorted(set(key for key, is_placed in zip(keys, placed) if is_placed), key=_group_order)
    key_array = numpy.array(keys, dtype=object)
    for index, key in enumerate(groups):
        chosen = placed & (key_array == key)
        colour = f"C{index % 10}"
        name = f"Player {_decode(key)}" if color_by == "player" else _decode(key)
        ax.scatter(x[chosen], y[chosen], s=16, color=colour, label=_label(name), zorder=2)
        pointed = chosen & numpy.isfinite(angle)
        if arrows and pointed.any():
            ax.quiver(
                x[pointed], y[pointed], numpy.cos(angle[pointed]), numpy.sin(angle[pointed]),
                color=colour, angles="uv", pivot="tail", scale=40, width=0.003, zorder=1,
            )
    left_out = int(len(keys) - placed.sum())
    if left_out:
        noun = "object" if left_out == 1 else "objects"
        ax.plot([], [], " ", label=f"{left_out} {noun} left out: position not a number")
    ax.set_aspect("equal", adjustable="datalim")
    ax.set_xlabel("PosX")
    ax.set_ylabel("PosY")
    if groups or left_out:
        ax.legend()
    return ax
