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
    failure_message(error)         the one-line reason of a failure
    check(path)                    where a container's map will be misread: a list of Finding
    check_document(data)           the same for a document's bytes
    expand_paths(paths)            the paths a reader takes (glob patterns expanded)
    plot(data, **options)          objtable.plotting.plot (imports matplotlib)

``paths`` is an iterable of paths taken literally, or a single str, bytes or
os.PathLike: one path, or, when it holds ``*``, ``?`` or ``[``, a glob
pattern (``**`` recursive) expanded in sorted order.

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

import collections
import os
import sys

from . import _objtable
from ._objtable import Table

# typing costs a tenth of the interpreter's start: only type checkers use it.
TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Callable, Iterable, Iterator, Literal, NamedTuple, Union, overload

    import pandas

    Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
    #: None, True (a tqdm bar on standard error) or progress(done, total).
    Progress = Union[None, bool, Callable[[int, int], object]]
    Errors = Literal["return", "raise"]

__all__ = [
    "COLUMNS",
    "ContainerError",
    "DocumentError",
    "Error",
    "FAILURE_COLUMNS",
    "Finding",
    "Object",
    "Table",
    "__version__",
    "check",
    "check_document",
    "expand_paths",
    "failure_message",
    "loads",
    "plot",
    "read",
    "read_frame",
    "read_many",
]

__version__: str = _objtable.version()

#: The table's column names, as the tool's header line gives them.
COLUMNS = ("Type", "PosX", "PosY", "Orientation", "Player", "Name")
#: The columns of a frame of failures.
FAILURE_COLUMNS = ("path", "error", "message")

if TYPE_CHECKING:

    class Object(NamedTuple):
        """One object: its six values as the document holds them (str, or bytes with raw=True)."""

        type: Any
        pos_x: Any
        pos_y: Any
        orientation: Any
        player: Any
        name: Any

else:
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

    def __reduce__(self) -> tuple[Any, ...]:
        return (type(self), (self.args[0], self.filename))


class ContainerError(Error):
    """The container was rejected: a header check failed, or the payload did
    not inflate whole (corrupt, cut short, larger than the header says, a bad
    checksum). No objects are given out from such a file."""


class DocumentError(Error):
    """The document inside the container is malformed.

    ``objects`` is a Table of the objects before the fault (the rows the tool
    shows before its error), ``offset`` the byte offset in the inflated
    document where reading stopped, ``line`` and ``column`` the same place
    (1-based; a column counts characters, a well-formed UTF-8 sequence one,
    each other byte one) and ``object`` the 0-based index of the object being
    read (None when the fault comes before the object list). It pickles with
    its objects.
    """

    def __init__(
        self,
        message: str,
        filename: Any = None,
        *,
        objects: Table,
        offset: int,
        line: int | None = None,
        column: int | None = None,
        object: int | None = None,
    ) -> None:
        super().__init__(message, filename)
        self.objects = objects
        self.offset = offset
        self.line = line
        self.column = column
        self.object = object

    def __reduce__(self) -> tuple[Any, ...]:
        return (
            _document_error,
            (self.args[0], self.filename, self.objects, self.offset, self.line, self.column, self.object),
        )


def _document_error(
    message: str,
    filename: Any,
    objects: Table,
    offset: int,
    line: int | None = None,
    column: int | None = None,
    object: int | None = None,
) -> DocumentError:
    return DocumentError(message, filename, objects=objects, offset=offset, line=line, column=column, object=object)


def failure_message(error: BaseException) -> str:
    """The one-line reason a file failed, as the command and the failures
    frames give it: "could not open file: No such file or directory",
    "container rejected: ...", "document error at byte N: ..."."""
    if isinstance(error, OSError) and error.strerror:
        return f"could not open file: {error.strerror}"
    if isinstance(error, Error):
        return str(error.args[0])
    return str(error)


def _located_reason(error: BaseException) -> str:
    """failure_message's reason, for a document error followed by where the
    fault is, as the command and the page give it: "document error at byte
    210: ... (line 12, column 7, object 3)" (no object before the list)."""
    reason = failure_message(error)
    if not isinstance(error, DocumentError) or error.line is None:
        return reason
    place = f"line {error.line}, column {error.column}"
    return f"{reason} ({place})" if error.object is None else f"{reason} ({place}, object {error.object})"


def _failure_exception(failure: _objtable._Failure, filename: Any) -> Exception:
    if failure.kind == "open":
        # OSError(errno, ...) gives the subclass for errno, as open() would.
        return OSError(failure.error, os.strerror(failure.error), filename)
    if failure.kind == "document" and failure.objects is not None:
        return DocumentError(
            failure.message,
            filename,
            objects=failure.objects,
            offset=failure.offset,
            line=failure.line,
            column=failure.column,
            object=failure.object,
        )
    return ContainerError(failure.message, filename)


def _raise_failure(result: Table | _objtable._Failure, filename: Any) -> Table:
    if isinstance(result, Table):
        return result
    raise _failure_exception(result, filename)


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


if TYPE_CHECKING:

    class Finding(NamedTuple):
        """One finding of check() (the runtime class documents its fields)."""

        severity: str
        kind: str
        offset: int
        line: int
        column: int
        object: int | None
        excerpt: str
        message: str

else:
    Finding = collections.namedtuple(
        "Finding", ["severity", "kind", "offset", "line", "column", "object", "excerpt", "message"]
    )
    Finding.__doc__ = """One place where this reader reads a document otherwise than a standard
    XML reader would, or fails: ``severity`` "error" (the document error,
    which ends the findings) or "warning"; ``kind`` the kind's stable name
    ("self-closing-tag", "document-error", ...); ``offset`` the byte where
    the construct begins in the document; ``line`` and ``column`` the same
    place (1-based; a column counts characters, a well-formed UTF-8 sequence
    one, each other byte one); ``object`` the 0-based index of the object it
    is in (None outside the object list); ``excerpt`` the bytes there,
    escaped for display; ``message`` what this reader does there instead."""
    Finding.__module__ = "objtable"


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
        raise _failure_exception(result, path)
    return [Finding(*finding) for finding in result]


def check_document(data: Any) -> list[Finding]:
    """The findings of a document's bytes (bytes or any bytes-like object,
    as read_document gives them), as check() gives a container's."""
    return [Finding(*finding) for finding in _objtable.check_document(data)]


def _is_pattern(path: str | bytes) -> bool:
    wildcards = (b"*", b"?", b"[") if isinstance(path, bytes) else ("*", "?", "[")
    return any(w in path for w in wildcards)  # type: ignore[operator]


def expand_paths(paths: Path | Iterable[Path]) -> list[Path]:
    """The paths a reader is given: an iterable taken literally, or a single
    str, bytes or os.PathLike, which is one path or, holding ``*``, ``?`` or
    ``[``, a glob pattern (recursive ``**``) expanded in sorted order. A
    pattern that matches nothing raises FileNotFoundError naming it."""
    if not isinstance(paths, (str, bytes, os.PathLike)):
        return list(paths)
    path = os.fspath(paths)
    if not _is_pattern(path):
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


class _Reporter:
    """progress as a callable for the reader, and a tqdm bar to close."""

    def __init__(self, progress: Progress, total: int) -> None:
        self._bar: Any = None
        self.call: Callable[[int, int], object] | None = None
        if progress is None or progress is False:
            return
        if progress is True:
            try:
                import tqdm
            except ImportError as error:
                raise ImportError("progress=True needs tqdm (Debian's python3-tqdm)") from error
            self._bar = tqdm.tqdm(total=total, file=sys.stderr, unit="file")
            self.call = self._advance
        elif callable(progress):
            self.call = progress
        else:
            raise TypeError(f"progress must be None, a bool or a callable, not {type(progress).__name__}")

    def _advance(self, done: int, total: int) -> None:
        self._bar.update(done - self._bar.n)

    def close(self) -> None:
        if self._bar is not None:
            self._bar.close()


def _read_all(paths: list[Path], workers: int | None, raw: bool, progress: Progress) -> list[Table | _objtable._Failure]:
    if workers is None:
        workers = os.cpu_count() or 1
    elif workers < 1:
        raise ValueError(f"workers must be at least 1, not {workers}")
    reporter = _Reporter(progress, len(paths))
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
        failure = _failure_exception(result, path)
        if errors == "raise":
            raise failure
        entries.append(failure)
    return entries


def _failures_frame(paths: list[str], errors: list[BaseException]) -> pandas.DataFrame:
    """A frame of failures: path, error (the exception's class name), message."""
    import pandas

    return pandas.DataFrame(
        {
            "path": pandas.Series(paths, dtype=object),
            "error": pandas.Series([type(error).__name__ for error in errors], dtype=object),
            "message": pandas.Series([failure_message(error) for error in errors], dtype=object),
        }
    )


def _frame_and_failures(
    paths: list[Path], entries: list[Table | Exception], numeric: bool, unescape: bool
) -> tuple[pandas.DataFrame, pandas.DataFrame]:
    from . import _frame

    tables: list[Table] = []
    names: list[str] = []
    failed: list[str] = []
    errors: list[BaseException] = []
    for path, entry in zip(paths, entries):
        if isinstance(entry, Table):
            tables.append(entry)
            names.append(os.fsdecode(path))
        else:
            failed.append(os.fsdecode(path))
            errors.append(entry)
    frame = _frame.frame_of(_objtable.frame_columns(tables, names, numeric, unescape))
    return frame, _failures_frame(failed, errors)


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
    frame, failures = _frame_and_failures(paths, entries, numeric, unescape)
    return (frame, failures) if errors == "return" else frame


def plot(data: Any, **options: Any) -> Any:
    """objtable.plotting.plot(data, **options): imports it (and matplotlib)
    only when called."""
    import importlib

    return importlib.import_module("objtable.plotting").plot(data, **options)
