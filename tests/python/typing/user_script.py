"""An analyst's script as mypy --strict sees it: the package's types hold."""

from __future__ import annotations

import pickle

import objtable


def summary(pattern: str) -> dict[str, int]:
    table = objtable.read("maps/harbour.qzf", raw=False)
    first: objtable.Object = table[0]
    part: objtable.Table = table[1:3]
    names: list[str] = [row.name for row in part]
    copy = pickle.loads(pickle.dumps(table))
    assert copy == table and first.type in {row.type for row in table} and names
    frame, failures = objtable.read_frame(pattern, numeric=True, errors="return", progress=lambda d, t: None)
    only = objtable.read_frame([pattern], workers=2, unescape=True)
    entries = objtable.read_many(pattern, errors="return", progress=True)
    failed = [objtable.failure_message(entry) for entry in entries if isinstance(entry, Exception)]
    counts: dict[str, int] = frame.groupby("Type").size().to_dict()
    changes = objtable.compare(table, "maps/harbour-v2.qzf")
    counts["failures"] = len(failures) + len(failed) + len(only) + len(changes)
    return counts
