# Type stubs for objtable.dask.
import os
from typing import Any, Iterable

import dask.dataframe

def read(
    paths: Iterable[str | os.PathLike[str]],
    *,
    files_per_partition: int | None = ...,
    npartitions: int | None = ...,
    raw: bool = ...,
    workers: int | None = ...,
) -> tuple[dask.dataframe.DataFrame, dask.dataframe.DataFrame]: ...
def read_frame(
    paths: Iterable[str | os.PathLike[str]],
    *,
    files_per_partition: int | None = ...,
    npartitions: int | None = ...,
    raw: bool = ...,
    workers: int | None = ...,
) -> dask.dataframe.DataFrame: ...
