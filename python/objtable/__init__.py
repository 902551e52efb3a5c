"""Read the objects of container files, exactly as the objtable tool lists them.

A container is a 52-byte header and a zlib stream holding an XML document;
its object list gives one object per element, each with six values. This
package reads containers through the objtable C++ library:

    >>> import objtable
    >>> table = objtable.read("maps/harbour.qzf")
    >>> len(table), table[0].type, table[-1].name
    (4, 'Lighthouse', 'Fish &amp; Salt')
    >>> frame, failures = objtable.read_frame("maps/**/*.qzf", numeric=True, errors="return")

Functions:
    read(path, *, raw=False)       one file, as a Table
    loads(data, *, raw=False)      a container held in memory (any bytes-like)
    read_many(paths, workers=None, *, raw=False, errors="return", progress=None)
                                   many files on a pool of threads
    read_frame(paths, workers=None, *, raw=False, numeric=False, unescape=False,
               errors="raise", progress=None)
                                   many files as one pandas DataFrame
    read_document(path)            one file's document, as bytes
    loads_document(data)           the document of a container held in memory
    pack(document, *, like=None, level=6, check=True)
                                   a document packed into a new container, as bytes
    failure_message(error)         the one-line reason of a failure
    check(path)                    where a container's map will be misread: a list of Finding
    check_document(data)           the same for a document's bytes
    expand_paths(paths)            the paths a reader takes (glob patterns expanded)
    plot(data, **options)          objtable.plotting.plot (imports matplotlib)
    compare(before, after)         what changed between two maps, as a pandas DataFrame

``paths`` is an iterable of paths taken literally, or a single str, bytes or
os.PathLike: one path, or, when it holds ``*``, ``?`` or ``[`` and names no
existing file, a glob pattern (``**`` recursive) expanded in sorted order.

A Table is a lazy sequence of Object named tuples (type, pos_x, pos_y,
orientation, player, name): rows are made when looked at. Values are the
document's bytes up to any NUL, nothing decoded: as str, decoded from UTF-8
with "surrogateescape" (value.encode("utf-8", "surrogateescape") gives the
bytes back), or with raw=True as bytes. Table.to_pandas(numeric=True) gives
numbers and categories, unescape=True decodes entity references.

Failures: a file that cannot be opened raises the matching OSError
(FileNotFoundError, IsADirectoryError, PermissionError, ...); a rejected
container raises ContainerError; a malformed document raises DocumentError,
which carries the objects before the fault and the offset where reading
stopped. Both derive from Error, a ValueError.

The companion command `python3 -m objtable FILE...` writes the tables as
CSV or JSON lines; objtable.dask reads collections of files on a Dask
cluster.
"""

from __future__ import annotations

import os
import sys

from . import _internals, _objtable
from ._internals import (
    COLUMNS,
    FAILURE_COLUMNS,
    ContainerError,
    DocumentError,
    Error,
    Finding,
    Object,
    failure_message,
)
from ._objtable import Table

# typing costs a tenth of the interpreter's start: only type checkers use it.
TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Iterable, Literal, overload

    import pandas

    from ._internals import Path as Path
    from ._internals import Progress as Progress

    Errors = Literal["return", "raise"]

__all__ = [
    "COLUMNS",
    "ContainerError",
    "DocumentError",
    "Edit",
    "EditError",
    "Error",
    "FAILURE_COLUMNS",
    "Finding",
    "Object",
    "Table",
    "__version__",
    "check",
    "check_document",
    "compare",
    "edit",
    "edit_bytes",
    "escape",
    "expand_paths",
    "failure_message",
    "loads",
    "loads_document",
    "pack",
    "plot",
    "read",
    "read_document",
    "read_frame",
    "read_many",
    "write_frame",
]

__version__: str = _objtable.version()


def _raise_failure(result: Table | _objtable._Failure, filename: Any) -> Table:
    if isinstance(result, Table):
        return result
    raise _internals.failure_exception(result, filename)


def read(path: Path, *, raw: bool = False) -> Table:
    """Read the container file at ``path`` (str, bytes or os.PathLike).

    Returns a Table; raises OSError when the file cannot be opened or read,
    ContainerError or DocumentError when its contents cannot be read. With
    ``raw=True`` the values are bytes instead of str.
    """
    return _raise_failure(_objtable.read_file(os.fsencode(path), raw), path)


def loads(data: Any, *, raw: bool = False) -> Table:
    """Read a whole container held in memory: bytes, bytearray, memoryview,
    mmap or any other contiguous bytes-like object.

    Returns a Table; raises ContainerError or DocumentError as read() does.
    """
    return _raise_failure(_objtable.read_bytes(data, raw), None)


def read_document(path: Path) -> bytes:
    """The document of the container file at ``path``: exactly the bytes its
    payload inflates to, nothing read from them.

    Raises OSError when the file cannot be opened or read, ContainerError
    when the payload does not inflate whole or fails its checksum (a
    document the reader would reject still comes out whole).
    """
    return _raise_document_failure(_objtable.read_document_file(os.fsencode(path)), path)


def check(path: Path) -> list[Finding]:
    """Check the container file at ``path``: every place, in document order,
    where this reader reads its map's document otherwise than a standard XML
    reader would, and the document error it meets, last, as an "error"
    Finding. Raises as read() does for a file that cannot be read or a
    container that does not inflate. Not findings (documented reading
    rules): entity references kept as written, leading whitespace dropped
    from a value."""
    result = _objtable.check_file(os.fsencode(path))
    if isinstance(result, _objtable._Failure):
        raise _internals.failure_exception(result, path)
    return [Finding(*finding) for finding in result]


def check_document(data: Any) -> list[Finding]:
    """The findings of a document's bytes (bytes or any bytes-like object,
    as read_document gives them), as check() gives a container's."""
    return [Finding(*finding) for finding in _objtable.check_document(data)]


def loads_document(data: Any) -> bytes:
    """The document of a whole container held in memory (any bytes-like
    object); raises ContainerError as read_document() does."""
    return _raise_document_failure(_objtable.read_document_bytes(data), None)


def _raise_document_failure(result: bytes | _objtable._Failure, filename: Any) -> bytes:
    if isinstance(result, bytes):
        return result
    raise _internals.failure_exception(result, filename)


_HEADER_SIZE = 52


def pack(document: Any, *, like: Path | None = None, level: int = 6, check: bool = True) -> bytes:
    """A new container holding ``document`` (any bytes-like object): the
    52-byte header, then the document deflated at ``level`` (0-9) as one
    zlib stream.

    ``like``: the path of a template container, whose header's three
    uninterpreted fields and section length's excess are kept. With
    ``check`` (the default) a document the reader would fail on raises
    DocumentError, with the line, column and object of the fault; with
    ``check=False`` any bytes are packed. Other refusals (a bad level or
    template, a document of 4 GiB or more) raise ValueError; a template that
    cannot be read raises OSError.
    """
    if isinstance(document, str):
        raise TypeError("pack takes the document's bytes, not str: encode it first")
    template = None
    if like is not None:
        with open(like, "rb") as file:
            template = file.read(_HEADER_SIZE)  # only the header is used
    result = _objtable.pack(document, template, level, check)
    if isinstance(result, bytes):
        return result
    if result[0] == "document":
        _, message, line, column, index, offset, objects = result
        raise DocumentError(message, None, objects=objects, offset=offset, line=line, column=column, object=index)
    raise ValueError(result[1])


def _replace_file(path: Path, data: Any) -> None:
    """Save ``data`` as the file ``path`` as the library saves: through a
    temporary file in the same folder, flushed, then moved over the target,
    so that a failure or a kill leaves the old file whole. Raises OSError."""
    code, message = _objtable.replace_file(os.fsencode(path), data)
    if code != 0:
        if sys.platform == "win32":
            raise OSError(None, message, path, code)
        raise OSError(code, os.strerror(code), path)


def _is_pattern(path: str | bytes) -> bool:
    wildcards = (b"*", b"?", b"[") if isinstance(path, bytes) else ("*", "?", "[")
    return any(w in path for w in wildcards)  # type: ignore[operator]


def expand_paths(paths: Path | Iterable[Path]) -> list[Path]:
    """The paths a reader is given: an iterable taken literally, or a single
    str, bytes or os.PathLike, which is one path or, holding ``*``, ``?`` or
    ``[`` and naming no existing file (``map[1].qzf`` is that file when it
    exists), a glob pattern (recursive ``**``) expanded in sorted order. A
    pattern that matches nothing raises FileNotFoundError naming it."""
    if not isinstance(paths, (str, bytes, os.PathLike)):
        return list(paths)
    path = os.fspath(paths)
    if not _is_pattern(path) or os.path.lexists(path):
        return [paths]
    import glob

    found: list[Path] = []
    if isinstance(path, bytes):
        found.extend(sorted(glob.glob(path, recursive=True)))
    else:
        found.extend(sorted(glob.glob(path, recursive=True)))
    if not found:
        raise FileNotFoundError(2, "no file matches the pattern", path)
    return found


def _read_all(paths: list[Path], workers: int | None, raw: bool, progress: Progress) -> list[Table | _objtable._Failure]:
    if workers is None:
        workers = os.cpu_count() or 1
    elif workers < 1:
        raise ValueError(f"workers must be at least 1, not {workers}")
    reporter = _internals.Reporter(progress, len(paths))
    try:
        return _objtable.read_many([os.fsencode(path) for path in paths], workers, raw, reporter.call)
    finally:
        reporter.close()


def _check_errors(errors: str) -> None:
    if errors not in ("return", "raise"):
        raise ValueError(f"errors must be 'return' or 'raise', not {errors!r}")


def read_many(
    paths: Path | Iterable[Path],
    workers: int | None = None,
    *,
    raw: bool = False,
    errors: Errors = "return",
    progress: Progress = None,
) -> list[Table | Exception]:
    """Read many files in this process on ``workers`` threads (default: the
    number of CPUs), the GIL released while they read.

    Returns one entry per path, in order: its Table, or, for a file that
    failed, the exception read() would have raised (an OSError or an Error).
    With ``errors="raise"`` the first failure in path order is raised instead.
    ``progress``: None shows nothing, True a tqdm bar on standard error, a
    callable is called as progress(done, total) in this thread while files
    finish and once at the end.
    """
    _check_errors(errors)
    paths = expand_paths(paths)
    entries: list[Table | Exception] = []
    for path, result in zip(paths, _read_all(paths, workers, raw, progress)):
        if isinstance(result, Table):
            entries.append(result)
            continue
        failure = _internals.failure_exception(result, path)
        if errors == "raise":
            raise failure
        entries.append(failure)
    return entries


if TYPE_CHECKING:

    @overload
    def read_frame(
        paths: Path | Iterable[Path],
        workers: int | None = None,
        *,
        raw: bool = False,
        numeric: bool = False,
        unescape: bool = False,
        errors: Literal["raise"] = "raise",
        progress: Progress = None,
    ) -> pandas.DataFrame: ...

    @overload
    def read_frame(
        paths: Path | Iterable[Path],
        workers: int | None = None,
        *,
        raw: bool = False,
        numeric: bool = False,
        unescape: bool = False,
        errors: Literal["return"],
        progress: Progress = None,
    ) -> tuple[pandas.DataFrame, pandas.DataFrame]: ...


def read_frame(
    paths: Path | Iterable[Path],
    workers: int | None = None,
    *,
    raw: bool = False,
    numeric: bool = False,
    unescape: bool = False,
    errors: Errors = "raise",
    progress: Progress = None,
) -> pandas.DataFrame | tuple[pandas.DataFrame, pandas.DataFrame]:
    """Read many files (as read_many does) into one pandas DataFrame, built
    once for all of them: a ``path`` column (the path as given) then the six
    columns, with ``numeric`` and ``unescape`` as Table.to_pandas has them.

    ``errors="raise"`` raises the first failure in path order;
    ``errors="return"`` returns ``(frame, failures)``, the failures a frame
    of path, error (the exception's class name) and message. Imports pandas.
    """
    _check_errors(errors)
    paths = expand_paths(paths)
    entries = read_many(paths, workers, raw=raw, errors=errors, progress=progress)
    frame, failures = _internals.frame_and_failures(paths, entries, numeric, unescape)
    return (frame, failures) if errors == "return" else frame


def plot(data: Any, **options: Any) -> Any:
    """objtable.plotting.plot(data, **options): imports it (and matplotlib)
    only when called."""
    import importlib

    return importlib.import_module("objtable.plotting").plot(data, **options)


def compare(before: Table | Path, after: Table | Path) -> pandas.DataFrame:
    """What changed between two maps (Tables, or paths read with read()), as
    a pandas DataFrame of kind, before, after, field, old and new.

    Objects kept unchanged are not listed. An added or removed object is one
    row, ``kind`` "added" or "removed", with ``field``, ``old`` and ``new``
    empty; a changed one is a row per field that differs, ``kind``
    "changed", ``field`` the Object field's name (``type`` ... ``name``).
    ``before`` and ``after`` are the objects' 0-based indices (Int64, <NA>
    where there is none). Objects are paired as objtable::compare pairs
    them: the longest common subsequence of whole rows (the earliest where
    several are longest), then, between kept rows, rows of the same type in
    order, so a renamed or moved object is one change. Values are str, or
    bytes when ``before`` is a raw Table. Imports pandas.
    """
    from . import _frame

    tables = [entry if isinstance(entry, Table) else read(entry) for entry in (before, after)]
    return _frame.differences_frame(_objtable.compare(tables[0], tables[1]))


# Changing a map (after Error and the readers, which it builds on).
from ._edit import Edit, EditError, edit, edit_bytes, escape  # noqa: E402
from ._write_frame import write_frame  # noqa: E402
