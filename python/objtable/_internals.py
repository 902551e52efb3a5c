"""What the package's modules share: the six columns' names, the Object
rows are made as, the exceptions and their one-line reasons, the progress
reporter and the frames of rows and of failures. Private: the package
re-exports what users need."""

from __future__ import annotations

import collections
import os
import sys

from . import _objtable
from ._objtable import Table

# typing costs a tenth of the interpreter's start: only type checkers use it.
TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Callable, Union

    import pandas

    Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
    #: None, True (a tqdm bar on standard error) or progress(done, total).
    Progress = Union[None, bool, Callable[[int, int], object]]

#: The table's column names, as the tool's header line gives them.
COLUMNS = ("Type", "PosX", "PosY", "Orientation", "Player", "Name")
#: The columns of a frame of failures.
FAILURE_COLUMNS = ("path", "error", "message")
#: The columns of a frame of differences (objtable.compare).
DIFFERENCE_COLUMNS = ("kind", "before", "after", "field", "old", "new")

Object = collections.namedtuple("Object", ["type", "pos_x", "pos_y", "orientation", "player", "name"])
Object.__doc__ = """One object: its six values as the document holds them (str, or bytes with raw=True)."""
Object.__module__ = "objtable"

_objtable._set_object_type(Object)

Finding = collections.namedtuple(
    "Finding", ["severity", "kind", "offset", "line", "column", "object", "excerpt", "message"]
)
Finding.__doc__ = """One place where this reader reads a document otherwise than a standard
XML reader would, or fails: ``severity`` "error" (the document error, which
ends the findings) or "warning"; ``kind`` the kind's stable name
("self-closing-tag", "document-error", ...); ``offset`` the byte where the
construct begins in the document; ``line`` and ``column`` the same place
(1-based; a column counts characters, a well-formed UTF-8 sequence one,
each other byte one); ``object`` the 0-based index of the object it is in
(None outside the object list); ``excerpt`` the bytes there, escaped for
display; ``message`` what this reader does there instead."""
Finding.__module__ = "objtable"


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
    document where reading stopped; ``line`` and ``column`` (1-based) say
    where that is, ``object`` the 0-based index of the object being read
    (None before the list), each None where not known. It pickles with its
    objects.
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
        where = (self.line, self.column, self.object)
        return (_document_error, (self.args[0], self.filename, self.objects, self.offset, *where))


# Shown, and pickled, under the package's name, where users find them.
for _public in (Error, ContainerError, DocumentError):
    _public.__module__ = "objtable"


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


def missing_package(package: str, extra: str, debian: str, needed_by: str) -> ImportError:
    """The ImportError for a package an optional part needs, naming the
    extra that brings it and Debian's package."""
    return ImportError(
        f"{needed_by} needs {package}: pip install 'objtable[{extra}]', or on Debian apt install {debian}"
    )


def failure_message(error: BaseException) -> str:
    """The one-line reason a file failed, as the command and the failures
    frames give it: "could not open file: No such file or directory",
    "container rejected: ...", "document error at byte N: ..."."""
    if isinstance(error, OSError) and error.strerror:
        return f"could not open file: {error.strerror}"
    if isinstance(error, Error):
        return str(error.args[0])
    return str(error)


def failure_exception(failure: _objtable._Failure, filename: Any) -> Exception:
    """The exception read() raises for the extension's failure record."""
    if failure.kind == _objtable.FailureKind.open:
        # OSError(errno, ...) gives the subclass for errno, as open() would.
        return OSError(failure.error, os.strerror(failure.error), filename)
    if failure.kind == _objtable.FailureKind.document and failure.objects is not None:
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


def located_reason(error: BaseException) -> str:
    """failure_message's reason, for a document error followed by where the
    fault is, as the command and the pages give it: "document error at byte
    210: ... (line 12, column 7, object 3)" (no object before the list)."""
    reason = failure_message(error)
    if not isinstance(error, DocumentError) or error.line is None:
        return reason
    place = f"line {error.line}, column {error.column}"
    return f"{reason} ({place})" if error.object is None else f"{reason} ({place}, object {error.object})"


class Reporter:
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
                raise missing_package("tqdm", "progress", "python3-tqdm", "progress=True") from error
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


def _failures_frame(paths: list[str], errors: list[BaseException]) -> pandas.DataFrame:
    """A frame of failures: path, error (the exception's class name), message."""
    import pandas

    series = (
        pandas.Series(paths, dtype=object),
        pandas.Series([type(error).__name__ for error in errors], dtype=object),
        pandas.Series([failure_message(error) for error in errors], dtype=object),
    )
    return pandas.DataFrame(dict(zip(FAILURE_COLUMNS, series)))


def frame_and_failures(
    paths: list[Path], entries: list[Table | Exception], numeric: bool, unescape: bool
) -> tuple[pandas.DataFrame, pandas.DataFrame]:
    """One frame of the tables' rows (a path column first) and one of the
    failures, from read_many's entries for ``paths``."""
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
