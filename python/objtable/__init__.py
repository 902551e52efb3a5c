"""Read the objects of container files, exactly as the objtable tool lists them.

A container is a 52-byte header and a zlib stream holding an XML document;
its object list gives one object per element, each with six values. This
package reads containers through the objtable C++ library:

    >>> import objtable
    >>> table = objtable.read("maps/harbour.qzf")
    >>> len(table), table[0].type, table[-1].name
    (4, 'Lighthouse', 'Fish &amp; Salt')

Functions:
    read(path, raw=False)          one file, as a Table
    loads(data, raw=False)         a container held in memory (any bytes-like)
    read_many(paths, workers=None, raw=False, errors="return")
                                   many files on a pool of threads
    read_frame(paths)              many files as one pandas DataFrame
    plot(data, ax=None, color_by="player", arrows=True)
                                   a matplotlib map of a Table or frame

A Table is a lazy sequence of Object named tuples (type, pos_x, pos_y,
orientation, player, name): rows are made when looked at. Values are the
document's bytes up to any NUL, nothing decoded: as str, decoded from UTF-8
with "surrogateescape" (value.encode("utf-8", "surrogateescape") gives the
bytes back), or with raw=True as bytes.

Failures: a file that cannot be opened raises the matching OSError
(FileNotFoundError, IsADirectoryError, PermissionError, ...); a rejected
container raises ContainerError; a malformed document raises DocumentError,
which carries the objects before the fault and the offset where reading
stopped. Both derive from Error, a ValueError.

The companion command `python3 -m objtable FILE...` writes the tables as
CSV or JSON lines (or, with --html OUT.html, one self-contained page of
the files' maps and tables); objtable.dask reads collections of files on a Dask
cluster.
"""

from __future__ import annotations

import collections
import collections.abc
import os

from . import _objtable
from ._objtable import Table

# typing costs a tenth of the interpreter's start: only type checkers (and
# the stubs) use it.
TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Iterable, Literal, Union

    import pandas

    Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]

__all__ = [
    "COLUMNS",
    "ContainerError",
    "DocumentError",
    "Error",
    "Object",
    "Table",
    "__version__",
    "loads",
    "plot",
    "read",
    "read_frame",
    "read_many",
]

__version__: str = _objtable.version()

#: The table's column names, as the tool's header line gives them.
COLUMNS = ("Type", "PosX", "PosY", "Orientation", "Player", "Name")

Object = collections.namedtuple("Object", ["type", "pos_x", "pos_y", "orientation", "player", "name"])
Object.__doc__ = """One object: its six values as the document holds them (str, or bytes with raw=True)."""
Object.__module__ = "objtable"


_objtable._set_object_type(Object)


class Error(ValueError):
    """A container or document objtable cannot read.

    ``filename`` is the path given to read() (None for loads()).
    """

    def __init__(self, message: str, filename: Any = None) -> None:
        super().__init__(message)
        self.filename = filename

    def __str__(self) -> str:
        message = super().__str__()
        return message if self.filename is None else f"{message}: {self.filename!r}"


class ContainerError(Error):
    """The container was rejected: a header check failed, or the payload did
    not inflate whole (corrupt, cut short, larger than the header says, a bad
    checksum). No objects are given out from such a file."""


class DocumentError(Error):
    """The document inside the container is malformed.

    ``objects`` is a Table of the objects before the fault (the rows the tool
    shows before its error), ``offset`` the byte offset in the inflated
    document where reading stopped.
    """

    def __init__(self, message: str, filename: Any = None, *, objects: Table, offset: int) -> None:
        super().__init__(message, filename)
        self.objects = objects
        self.offset = offset

    def __reduce__(self) -> tuple[Any, ...]:
        # A Table does not leave its process: a pickled error (sent back from
        # another process, say) carries its objects as a list of Objects.
        return (_document_error, (self.args[0], self.filename, list(self.objects), self.offset))


def _document_error(message: str, filename: Any, objects: Any, offset: int) -> DocumentError:
    return DocumentError(message, filename, objects=objects, offset=offset)


def _failure_exception(failure: Any, filename: Any) -> Exception:
    if failure.kind == "open":
        # OSError(errno, ...) gives the subclass for errno, as open() would.
        return OSError(failure.error, os.strerror(failure.error), filename)
    if failure.kind == "document":
        return DocumentError(failure.message, filename, objects=failure.objects, offset=failure.offset)
    return ContainerError(failure.message, filename)


def _raise_failure(result: Any, filename: Any) -> Table:
    if type(result) is Table:
        return result
    raise _failure_exception(result, filename)


def read(path: Path, raw: bool = False) -> Table:
    """Read the container file at ``path`` (str, bytes or os.PathLike).

    Returns a Table; raises OSError when the file cannot be opened or read,
    ContainerError or DocumentError when its contents cannot be read. With
    ``raw=True`` the values are bytes instead of str.
    """
    return _raise_failure(_objtable.read_file(os.fsencode(path), raw), path)


def loads(data: Any, raw: bool = False) -> Table:
    """Read a whole container held in memory: bytes, bytearray, memoryview,
    mmap or any other contiguous bytes-like object.

    Returns a Table; raises ContainerError or DocumentError as read() does.
    """
    return _raise_failure(_objtable.read_bytes(data, raw), None)


def read_many(
    paths: Iterable[Path],
    workers: int | None = None,
    raw: bool = False,
    errors: Literal["return", "raise"] = "return",
) -> list[Table | Exception]:
    """Read many files in this process on ``workers`` threads (default: the
    number of CPUs), the GIL released while they read.

    Returns one entry per path, in order: its Table, or, for a file that
    failed, the exception read() would have raised (an OSError or an Error).
    With ``errors="raise"`` the first failure in path order is raised instead.
    """
    if errors not in ("return", "raise"):
        raise ValueError(f"errors must be 'return' or 'raise', not {errors!r}")
    paths = list(paths)
    if workers is None:
        workers = os.cpu_count() or 1
    elif workers < 1:
        raise ValueError(f"workers must be at least 1, not {workers}")
    results = _objtable.read_many([os.fsencode(path) for path in paths], workers, raw)
    entries: list[Table | Exception] = []
    for path, result in zip(paths, results):
        if type(result) is Table:
            entries.append(result)
            continue
        failure = _failure_exception(result, path)
        if errors == "raise":
            raise failure
        entries.append(failure)
    return entries


def _to_pandas(self: Table) -> pandas.DataFrame:
    """The table as a pandas DataFrame with the columns Type, PosX, PosY,
    Orientation, Player and Name, every value a string as written (bytes
    with raw=True). Imports pandas."""
    import numpy
    import pandas

    # Object arrays handed over whole: from lists, pandas would look at
    # every value to guess a type.
    columns = {name: numpy.array(column, dtype=object) for name, column in zip(COLUMNS, self._columns())}
    return pandas.DataFrame(columns, columns=list(COLUMNS), copy=False)


def read_frame(paths: Iterable[Path], workers: int | None = None, raw: bool = False) -> pandas.DataFrame:
    """Read many files (as read_many does) into one pandas DataFrame: a
    ``path`` column (the path as given) then the six columns. The first
    failure is raised. Imports pandas."""
    import pandas

    paths = list(paths)
    tables = read_many(paths, workers=workers, raw=raw, errors="raise")
    frames = [_to_pandas(table) for table in tables]
    if not frames:
        return pandas.DataFrame({column: [] for column in ("path", *COLUMNS)}, dtype=object)
    frame = pandas.concat(frames, ignore_index=True)
    names = [os.fsdecode(path) for path in paths]
    frame.insert(0, "path", [name for name, table in zip(names, tables) for _ in range(len(table))])
    return frame


def plot(data: Any, *, ax: Any = None, color_by: str = "player", arrows: bool = True) -> Any:
    """A map of the objects of ``data`` (a Table, or a frame from to_pandas or
    read_frame) with matplotlib: one scatter per player (or per type with
    ``color_by="type"``) at (PosX, PosY), equal axes, a legend, and with
    ``arrows`` an arrow per object along its Orientation (0 degrees along +x,
    counter-clockwise, y up). Returns the Axes. Imports matplotlib."""
    from . import plotting

    return plotting.plot(data, ax=ax, color_by=color_by, arrows=arrows)


def _plot(self: Table, *, ax: Any = None, color_by: str = "player", arrows: bool = True) -> Any:
    """A matplotlib map of the table's objects: objtable.plot(table, ...)."""
    return plot(self, ax=ax, color_by=color_by, arrows=arrows)


def _index(self: Table, value: Any, start: int = 0, stop: int | None = None) -> int:
    """The index of the first row equal to ``value``; ValueError if none."""
    return collections.abc.Sequence.index(self, value, start, stop if stop is not None else len(self))


def _count(self: Table, value: Any) -> int:
    """How many rows equal ``value``."""
    return sum(1 for row in self if row == value)


def _contains(self: Table, value: Any) -> bool:
    return any(row == value for row in self)


def _repr(self: Table) -> str:
    kind = "bytes" if self.raw else "str"
    return f"<objtable.Table of {len(self)} objects ({kind})>"


# The compiled Table with the rest of the Sequence interface.
Table.to_pandas = _to_pandas
Table.plot = _plot
Table.index = _index
Table.count = _count
Table.__contains__ = _contains
Table.__repr__ = _repr
Table.__module__ = "objtable"
collections.abc.Sequence.register(Table)
