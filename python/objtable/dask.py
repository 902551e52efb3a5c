"""Read collections of container files with Dask, on one machine or a cluster.

    >>> import objtable.dask
    >>> frame, failures = objtable.dask.read("/shared/maps/**/*.qzf", numeric=True)
    >>> frame, failures = dask.compute(frame, failures)   # each file read once

The files are grouped into partitions of ``files_per_partition`` paths; each
partition is one task, read on a worker with objtable.read_many (its
threads, the GIL released) into one pandas DataFrame. The frame has a
``path`` column (the path as given) and the six columns Type, PosX, PosY,
Orientation, Player and Name, in path order, with the dtypes
Table.to_pandas gives (``numeric``, ``unescape``). A file that fails does
not fail the job: it adds no rows to the frame and one row to the failures
frame (``path``, ``error``: the exception's class name, ``message``). Each
partition's frame and failures start their index at 0, as
dask.dataframe.read_csv's partitions do.

With ``numeric=True`` the Type column is a category whose categories are
unknown to Dask until computed (each partition has its own sorted
categories); computing the whole frame unions them. pandas cannot hash text
holding lone surrogates (a Type that is not UTF-8, raw=False): computing
the whole frame then raises UnicodeEncodeError from pandas' union of the
categories. Read such files with raw=True (bytes categories), or without
numeric, or compute the partitions separately (frame.to_delayed()): each
partition's own categories are complete.

The paths must name the same files on every worker (shared storage). For
files fetched as bytes, call objtable.loads in the task instead.

dask is imported when this module is.
"""

from __future__ import annotations

import math
import os
from typing import Any, Iterable

import objtable

from . import _internals

try:
    import dask.dataframe
    import pandas
    from dask.dataframe.utils import clear_known_categories
except ImportError as error:
    raise _internals.missing_package("dask", "dask", "python3-dask python3-distributed", "objtable.dask") from error

__all__ = ["read", "read_frame"]

_FRAME_COLUMNS = ["path", *_internals.COLUMNS]
_FAILURE_COLUMNS = list(_internals.FAILURE_COLUMNS)
# One partition's rows and failures together, so that both frames come from
# one read of each file; "error" is missing on rows of a table.
_PARTITION_COLUMNS = [*_FRAME_COLUMNS, "error", "message"]


def _read_partition(
    paths: list[str], raw: bool = False, workers: int | None = None, numeric: bool = False, unescape: bool = False
) -> pandas.DataFrame:
    """Reads one partition's files into its frame of rows and failures, each
    part's index from 0."""
    entries = objtable.read_many(paths, workers, raw=raw)
    frame, failures = _internals.frame_and_failures(list(paths), entries, numeric, unescape)
    # The failures' rows with the frame's dtypes (missing values), so that
    # joining the two keeps them.
    missing = {column: pandas.Series([None] * len(failures), dtype=frame[column].dtype) for column in frame.columns}
    failure_rows = pandas.DataFrame(missing).assign(
        path=failures["path"], error=failures["error"], message=failures["message"]
    )
    rows = frame.assign(error=pandas.Series(None, index=frame.index, dtype=object), message=None)
    return pandas.concat([rows, failure_rows])[_PARTITION_COLUMNS]


def _partitions(paths: list[str], files_per_partition: int | None, npartitions: int | None) -> list[list[str]]:
    if npartitions is not None and files_per_partition is not None:
        raise ValueError("give npartitions or files_per_partition, not both")
    if npartitions is not None:
        files_per_partition = max(1, math.ceil(len(paths) / max(npartitions, 1)))
    size = files_per_partition or 16
    return [paths[start : start + size] for start in range(0, len(paths), size)] or [[]]


def _meta(raw: bool, numeric: bool, unescape: bool) -> pandas.DataFrame:
    meta = _read_partition([], raw=raw, numeric=numeric, unescape=unescape)
    return clear_known_categories(meta) if numeric else meta


def read(
    paths: _internals.Path | Iterable[_internals.Path],
    *,
    files_per_partition: int | None = None,
    npartitions: int | None = None,
    raw: bool = False,
    numeric: bool = False,
    unescape: bool = False,
    workers: int | None = None,
) -> tuple[dask.dataframe.DataFrame, dask.dataframe.DataFrame]:
    """Read every file into a dask.dataframe and a frame of failures.

    Returns ``(frame, failures)``, both lazy dask DataFrames over the same
    tasks: compute them together (``dask.compute(frame, failures)``) to read
    each file once. Partitions hold ``files_per_partition`` files (default
    16), or the paths are split into ``npartitions`` (not both). ``paths``
    as objtable.read_many takes them (a glob pattern is expanded here).
    ``workers`` is the number of threads each task reads with (default: the
    worker's CPUs); ``raw``, ``numeric`` and ``unescape`` as
    Table.to_pandas has them.
    """
    names = [os.fsdecode(path) for path in objtable.expand_paths(paths)]
    combined = dask.dataframe.from_map(
        _read_partition,
        _partitions(names, files_per_partition, npartitions),
        raw=raw,
        workers=workers,
        numeric=numeric,
        unescape=unescape,
        meta=_meta(raw, numeric, unescape),
        label="objtable-read",
        enforce_metadata=False,
    )
    read_whole = combined["error"].isna()
    frame = combined[read_whole][_FRAME_COLUMNS]
    failures = combined[~read_whole][_FAILURE_COLUMNS]
    return frame, failures


def read_frame(paths: _internals.Path | Iterable[_internals.Path], **options: Any) -> dask.dataframe.DataFrame:
    """The frame of read(paths, **options): the objects of every file that
    was read whole, the failures left out."""
    return read(paths, **options)[0]
