"""Changing a map: objtable.edit(path) and objtable.edit_bytes(data) give an
Edit of the source's objects; its save() writes them back with every byte
that was not changed kept.

    change = objtable.edit("harbour.qzf")
    change.set(2, name="Harbour Gate", pos_x=97.5)
    change.remove(5)
    change.insert(like=0, type="Buoy")
    table = change.save()
"""

from __future__ import annotations

import decimal
import math
import os

from . import _objtable
from ._internals import Error
from ._objtable import Table

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Union

    Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

#: The Object fields an edit sets, in the library's Field order.
_FIELDS = ("type", "pos_x", "pos_y", "orientation", "player", "name")


class EditError(Error):
    """A change refused: it would not read back as itself, or names no
    object (or one removed). ``object`` is the object set or removed (for
    an insertion, the one copied), ``before`` an insertion's place, ``field``
    the field concerned (or None) and ``reason`` why. The Edit is left as it
    was before the call."""

    def __init__(
        self,
        message: str,
        *,
        object: int | None = None,
        before: int | None = None,
        field: str | None = None,
        reason: str = "",
    ) -> None:
        super().__init__(message)
        self.object = object
        self.before = before
        self.field = field
        self.reason = reason

    def __reduce__(self) -> tuple[Any, ...]:
        return (_edit_error, (self.args[0], self.object, self.before, self.field, self.reason))


def _edit_error(message: str, object: int | None, before: int | None, field: str | None, reason: str) -> EditError:
    return EditError(message, object=object, before=before, field=field, reason=reason)


def _raise_refusal(refusal: _objtable._EditRefusal | None) -> None:
    if refusal is None:
        return
    field = None if refusal.field is None else _FIELDS[refusal.field]
    raise EditError(
        refusal.message, object=refusal.object, before=refusal.before, field=field, reason=refusal.reason
    )


def escape(text: str) -> str:
    """Plain text as document text: ``&``, ``<`` and ``>`` as ``&amp;``,
    ``&lt;`` and ``&gt;``."""
    return _objtable.escape(text.encode("utf-8", "surrogateescape")).decode("utf-8", "surrogateescape")


def _float_text(number: float) -> str:
    """The shortest decimal that reads back as ``number``, without an
    exponent: 97.5, 96.0, 1e16 as 10000000000000000.0."""
    text = format(decimal.Decimal(repr(number)), "f")
    return text if "." in text else text + ".0"


_COLUMNS = ("Type", "PosX", "PosY", "Orientation", "Player", "Name")


def _value_bytes(where: str, key: str, value: Any, escaped: bool) -> bytes:
    """A value as the bytes written: str as document text (UTF-8, with
    surrogateescape), bytes as given, int as its decimal, float as
    _float_text."""
    column = _COLUMNS[_FIELDS.index(key)]
    if isinstance(value, bool):
        raise EditError(f"{where}, {column}: a bool is not a value", field=key, reason="a bool is not a value")
    if isinstance(value, str):
        return (escape(value) if escaped else value).encode("utf-8", "surrogateescape")
    if isinstance(value, (bytes, bytearray, memoryview)):
        return bytes(value)
    if isinstance(value, int):
        return str(value).encode("ascii")
    if isinstance(value, float):
        if not math.isfinite(value):
            reason = "not a finite number"
            raise EditError(f"{where}, {column}: {value!r} is {reason}", field=key, reason=reason)
        return _float_text(value).encode("ascii")
    raise TypeError(f"{key}: a value is str, bytes, int or float, not {type(value).__name__}")


def _values(where: str, values: dict[str, Any], escaped: bool) -> list[tuple[int, bytes]]:
    pairs = []
    for key, value in values.items():
        if key not in _FIELDS:
            raise TypeError(f"no field {key!r}: the fields are {', '.join(_FIELDS)}")
        pairs.append((_FIELDS.index(key), _value_bytes(where, key, value, escaped)))
    return pairs


def _index(index: Any, what: str) -> int:
    if isinstance(index, bool) or not isinstance(index, int):
        raise TypeError(f"{what} is an int, not {type(index).__name__}")
    if index < 0:
        raise EditError(f"object {index}: no such object", object=index, reason="no such object")
    return index


class Edit:
    """Changes to one container's objects. Indexes are the source's (its
    ``table``), whatever else the edit holds."""

    def __init__(self, editor: _objtable._Editor, table: Table, path: Path | None) -> None:
        self.table = table
        self._path = path
        self._editor = editor

    def set(self, index: int, *, escape: bool = False, **values: Any) -> Edit:
        """Set values of source object ``index``: ``set(3, name="Gate",
        pos_x=12.5)``. With ``escape=True`` a str is plain text."""
        index = _index(index, "index")
        pairs = _values(f"object {index}", values, escape)
        _raise_refusal(self._editor.set(index, pairs))
        return self

    def remove(self, index: int) -> Edit:
        """Remove source object ``index``."""
        _raise_refusal(self._editor.remove(_index(index, "index")))
        return self

    def insert(self, index: int | None = None, *, like: int | None = None, escape: bool = False, **values: Any) -> Edit:
        """Add an object before source object ``index`` (None: after the
        last), a copy of source object ``like`` (by default the one before
        the place, else the first) with ``values`` set."""
        before = len(self.table) if index is None else _index(index, "index")
        template = (before - 1 if before > 0 else 0) if like is None else _index(like, "like")
        pairs = _values(f"insertion before object {before} (a copy of object {template})", values, escape)
        _raise_refusal(self._editor.insert(before, template, pairs))
        return self

    def dumps(self, *, level: int = 6) -> bytes:
        """The new container's bytes (zlib's level 0 to 9)."""
        data = self._editor.dumps(level)
        if not isinstance(data, bytes):
            _raise_refusal(data)
            raise AssertionError("unreachable")
        return data

    def preview(self) -> Table:
        """The Table the saved container will read as."""
        from . import loads

        return loads(self.dumps(level=1))

    def save(self, target: Path | None = None, *, level: int = 6) -> Table:
        """Write the new container over ``target`` (None: over the source
        file) through a temporary file and a rename: the target is as it
        was or complete. Returns the Table read back from it."""
        from . import read

        if target is None:
            if self._path is None:
                raise EditError("nothing to save over: the edit is of bytes (give a target)", reason="no target")
            target = self._path
        outcome = self._editor.save(os.fsencode(target), level)
        if isinstance(outcome, int):
            raise OSError(outcome, os.strerror(outcome), target)
        _raise_refusal(outcome)
        return read(target)


def _edit_of(data: bytes, path: Path | None) -> Edit:
    """The source inflated once: its table and every rewrite come from the
    one document the editor holds."""
    from . import _raise_failure

    editor = _objtable._Editor(data)
    table = _raise_failure(editor.table(), path)
    return Edit(editor, table, path)


def edit(path: Path) -> Edit:
    """An Edit of the container file at ``path``; raises as read() does."""
    with open(path, "rb") as file:
        data = file.read()
    return _edit_of(data, path)


def edit_bytes(data: Any) -> Edit:
    """An Edit of a container held in memory; raises as loads() does.
    save() needs a target."""
    return _edit_of(bytes(data), None)
