"""objtable.write_frame: a frame of a map's objects written back as the map,
each object a frame row, every byte of what did not change kept."""

from __future__ import annotations

import bisect
import math
import os

from ._objtable import Table
from ._edit import Edit, EditError, edit

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Union

    import pandas

    Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

#: The frame's columns (objtable.COLUMNS) as Edit's fields.
_FIELD_OF = {
    "Type": "type",
    "PosX": "pos_x",
    "PosY": "pos_y",
    "Orientation": "orientation",
    "Player": "player",
    "Name": "name",
}
COLUMNS = tuple(_FIELD_OF)


def _kept_in_order(labels: list[int | None]) -> set[int]:
    """The rows (by frame position) of the longest run of source labels in
    increasing order: those objects stay where they are, the others move."""
    tails: list[int] = []  # the smallest label ending a run of each length
    tail_rows: list[int] = []
    previous: dict[int, int | None] = {}
    for row, label in enumerate(labels):
        if label is None:
            continue
        length = bisect.bisect_left(tails, label)
        previous[row] = tail_rows[length - 1] if length > 0 else None
        if length == len(tails):
            tails.append(label)
            tail_rows.append(row)
        else:
            tails[length] = label
            tail_rows[length] = row
    kept: set[int] = set()
    row_at = tail_rows[-1] if tail_rows else None
    while row_at is not None:
        kept.add(row_at)
        row_at = previous[row_at]
    return kept


def _missing(value: Any) -> bool:
    import pandas

    return value is None or value is pandas.NA or (isinstance(value, float) and math.isnan(value))


def _plain(value: Any) -> Any:
    """A numpy scalar as the Python number it holds."""
    item = getattr(value, "item", None)
    return item() if callable(item) and not isinstance(value, (str, bytes)) else value


class _Differences:
    """What a row changes of a source object: the values that differ from
    the source's as the frame gives them (strings as the table gives them,
    or decoded with unescape=True; numbers by value)."""

    def __init__(self, table: Table, frame: pandas.DataFrame, unescape: bool) -> None:
        import pandas

        self.numeric = {c: pandas.api.types.is_numeric_dtype(frame[c].dtype) for c in COLUMNS}
        self.text = table.to_pandas(unescape=unescape)
        self.numbers = table.to_pandas(numeric=True) if any(self.numeric.values()) else None
        self.table = table

    def of(self, row: dict[str, Any], label: int) -> dict[str, Any]:
        values = {}
        for column in COLUMNS:
            value = _plain(row[column])
            if self.numeric[column] and self.numbers is not None:
                source = _plain(self.numbers[column].iat[label])
                if _missing(value) and _missing(source):
                    continue
                if _missing(value):
                    raise EditError(
                        f"object {label}, {column}: a missing number where the source has {source!r}",
                        object=label,
                        field=_FIELD_OF[column],
                        reason="a missing number",
                    )
                if not _missing(source) and value == source:
                    continue
            elif isinstance(value, (bytes, bytearray)):
                if bytes(value) == getattr(self.table[label], _FIELD_OF[column]).encode("utf-8", "surrogateescape"):
                    continue
            elif value == self.text[column].iat[label]:
                continue
            values[_FIELD_OF[column]] = value
        return values


def write_frame(
    target: Path, frame: pandas.DataFrame, *, source: Path, unescape: bool = False, level: int = 6
) -> Table:
    """Write the objects of ``frame`` (the six columns; others, such as
    ``path``, are ignored) as the map ``target``, from the map ``source``
    whose ``read(source).to_pandas(...)`` the frame was made from.

    A row whose index label is a source position (the first time seen) is
    that object, each value that differs from the source's rewritten; any
    other row is a new object copied from the nearest source object above it
    in the frame (else the first); source objects with no row are removed;
    the objects follow the frame's order. With ``unescape=True`` the frame's
    strings are plain text (compared decoded, written escaped). Returns the
    Table read back from ``target``."""
    missing = [column for column in COLUMNS if column not in frame.columns]
    if missing:
        raise ValueError(f"the frame lacks the columns {', '.join(missing)}")
    change: Edit = edit(source)
    count = len(change.table)
    differences = _Differences(change.table, frame, unescape)

    labels: list[int | None] = []
    seen: set[int] = set()
    for label in frame.index:
        label = _plain(label)
        is_source = isinstance(label, int) and not isinstance(label, bool) and 0 <= label < count
        if is_source and label not in seen:
            seen.add(label)
            labels.append(label)
        else:
            labels.append(None)
    kept = _kept_in_order(labels)

    # Each row's place: before the next source object that stays.
    places = [count] * len(labels)
    following = count
    for row in range(len(labels) - 1, -1, -1):
        places[row] = following
        if row in kept:
            following = labels[row]  # type: ignore[assignment]

    nearest: int | None = None
    rows = frame[list(COLUMNS)].to_dict("records")
    for row, (label, values) in enumerate(zip(labels, rows)):
        if label is not None and row in kept:
            change.set(label, escape=unescape, **differences.of(values, label))
        else:
            like = label if label is not None else (nearest if nearest is not None else 0)
            change.insert(places[row], like=like, escape=unescape, **differences.of(values, like))
        if label is not None:
            nearest = label
    stays = {labels[row] for row in kept}
    for label in range(count):
        if label not in stays:
            change.remove(label)
    return change.save(target, level=level)
