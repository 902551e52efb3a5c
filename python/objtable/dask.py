"""Read collections of container files with Dask, on one machine or a cluster.

    >>> import objtable.dask
    >>> frame, failures = objtable.dask.read(paths)
    >>> frame, failures = dask.compute(frame, failures)   # each file read once

The files are grouped into partitions of ``files_per_partition`` paths; each
partition is one task, read on a worker with objtable.read_many (its
threads, the GIL released) into a pandas DataFrame. The frame has a
``path`` column (the path as given) and the six columns Type, PosX, PosY,
Orientation, Player and Name, in path order. A file that fails does not fail
the job: it adds no rows to the frame and one row to the failures frame
(``path``, ``error``: the exception's class name, ``message``).

The paths must name the same files on every worker (shared storage). For
files fetched as bytes, call objtable.loads in the task instead.

dask is imported when this module is.
"""

from __future__ import annotations

import math
import os
from typing import Any, Iterable

import dask.dataframe
import pandas

import objtable

__all__ = ["read", "read_frame"]

_FRAME_COLUMNS = ["path", *objtable.COLUMNS]
_FAILURE_COLUMNS = ["path", "error", "message"]
# One partition's rows and failures together, so that both frames come from
# one read of each file; "error" is missing on rows of a table.
_PARTITION_COLUMNS = [*_FRAME_COLUMNS, "error", "message"]


def _message(error: Exception) -> str:
    if isinstance(error, OSError) and error.strerror:
        return f"could not open file: {error.strerror}"
    return str(error.args[0]) if error.args else str(error)


def _read_partition(paths: list[str], raw: bool = False, workers: int | None = None) -> pandas.DataFrame:
    """Reads one partition's files into its frame of rows and failures."""
    parts = []
    for path, entry in zip(paths, objtable.read_many(paths, workers=workers, raw=raw)):
        if isinstance(entry, Exception):
            parts.append(pandas.DataFrame({"path": [path], "error": [type(entry).__name__], "message": [_message(entry)]}))
        elif len(entry):
            part = entry.to_pandas()
            part.insert(0, "path", path)
            parts.append(part)
    if not parts:
        return pandas.DataFrame({column: pandas.Series(dtype=object) for column in _PARTITION_COLUMNS})
    return pandas.concat(parts, ignore_index=True).reindex(columns=_PARTITION_COLUMNS)


def _partitions(paths: list[str], files_per_partition: int | None, npartitions: int | None) -> list[list[str]]:
    if npartitions is not None:
        files_per_partition = max(1, math.ceil(len(paths) / max(npartitions, 1)))
    size = files_per_partition or 16
    return [paths[start : start + size] for start in range(0, len(paths), size)] or [[]]


def read(
    paths: Iterable[str | os.PathLike[str]],
    *,
    files_per_partition: int | None = None,
    npartitions: int | None = None,
    raw: bool = False,
    workers: int | None = None,
) -> tuple[Any, Any]:
    """Read every file into a dask.dataframe and a frame of failures.

    Returns ``(frame, failures)``, both lazy dask DataFrames over the same
    tasks: compute them together (``dask.compute(frame, failures)``) to read
    each file once. Partitions hold ``files_per_partition`` files (default
    16), or the paths are split into ``npartitions``. ``workers`` is the
    number of threads each task reads with (default: the worker's CPUs);
    ``raw=True`` gives bytes values.
    """
    names = [os.fsdecode(path) for path in paths]
    meta = pandas.DataFrame({column: pandas.Series(dtype=object) for column in _PARTITION_COLUMNS})
    combined = dask.dataframe.from_map(
        _read_partition,
        _partitions(names, files_per_partition, npartitions),
        raw=raw,
        workers=workers,
        meta=meta,
        label="objtable-read",
        enforce_metadata=False,
    )
    read_whole = combined["error"].isna()
    frame = combined[read_whole][_FRAME_COLUMNS]
    failures = combined[~read_whole][_FAILURE_COLUMNS]
    return frame, failures


def read_frame(paths: Iterable[str | os.PathLike[str]], **options: Any) -> Any:
    """The frame of read(paths, **options): the objects of every file that
    was read whole, the failures left out."""
    return read(paths, **options)[0]
