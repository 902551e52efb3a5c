# Type stubs for objtable: the compiled Table and the Python half together.
import os
from typing import Any, Generic, Iterable, Iterator, Literal, NamedTuple, Sequence, TypeVar, overload

import pandas

__version__: str
COLUMNS: tuple[str, str, str, str, str, str]

_Path = str | bytes | os.PathLike[str] | os.PathLike[bytes]
_V = TypeVar("_V", str, bytes)

class Object(NamedTuple, Generic[_V]):
    type: _V
    pos_x: _V
    pos_y: _V
    orientation: _V
    player: _V
    name: _V

class Table(Sequence[Object[_V]]):
    @property
    def raw(self) -> bool: ...
    def __len__(self) -> int: ...
    @overload
    def __getitem__(self, index: int) -> Object[_V]: ...
    @overload
    def __getitem__(self, index: slice) -> Table[_V]: ...
    def __iter__(self) -> Iterator[Object[_V]]: ...
    def __reversed__(self) -> Iterator[Object[_V]]: ...
    def __contains__(self, value: object) -> bool: ...
    def __eq__(self, other: object) -> bool: ...
    def index(self, value: Any, start: int = ..., stop: int | None = ...) -> int: ...
    def count(self, value: Any) -> int: ...
    def to_pandas(self) -> pandas.DataFrame: ...

class Error(ValueError):
    filename: Any
    def __init__(self, message: str, filename: Any = ...) -> None: ...

class ContainerError(Error): ...

class DocumentError(Error):
    objects: Table[Any]
    offset: int
    def __init__(self, message: str, filename: Any = ..., *, objects: Table[Any], offset: int) -> None: ...

@overload
def read(path: _Path, raw: Literal[False] = ...) -> Table[str]: ...
@overload
def read(path: _Path, raw: Literal[True]) -> Table[bytes]: ...
@overload
def loads(data: Any, raw: Literal[False] = ...) -> Table[str]: ...
@overload
def loads(data: Any, raw: Literal[True]) -> Table[bytes]: ...
@overload
def read_many(
    paths: Iterable[_Path],
    workers: int | None = ...,
    raw: Literal[False] = ...,
    errors: Literal["return", "raise"] = ...,
) -> list[Table[str] | Exception]: ...
@overload
def read_many(
    paths: Iterable[_Path],
    workers: int | None = ...,
    *,
    raw: Literal[True],
    errors: Literal["return", "raise"] = ...,
) -> list[Table[bytes] | Exception]: ...
def read_frame(paths: Iterable[_Path], workers: int | None = ..., raw: bool = ...) -> pandas.DataFrame: ...
