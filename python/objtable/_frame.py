"""pandas frames from the columns the extension builds (_objtable.frame_columns)."""

from __future__ import annotations

from typing import Any

from . import _internals, _objtable

try:
    import pandas
except ImportError as error:
    raise _internals.missing_package("pandas", "pandas", "python3-pandas", "to_pandas and read_frame") from error


def _column(data: Any) -> Any:
    if isinstance(data, _objtable.IntegerValues):
        return pandas.arrays.IntegerArray(data.values, data.mask)
    if isinstance(data, _objtable.CategoryValues):
        # Codes and sorted categories given whole: pandas never hashes the
        # values (it cannot hash text holding lone surrogates).
        dtype = pandas.CategoricalDtype(pandas.Index(data.categories, dtype=object), ordered=False)
        return pandas.Categorical.from_codes(data.codes, dtype=dtype)
    return data  # a numpy array, used as it is


def frame_of(columns: dict[str, Any]) -> pandas.DataFrame:
    """One DataFrame of the columns (a path column first when there is one,
    then the six), with a RangeIndex."""
    names = ("path", *_internals.COLUMNS) if "path" in columns else _internals.COLUMNS
    return pandas.DataFrame({name: _column(columns[name]) for name in names}, copy=False)


def differences_frame(columns: dict[str, list[Any]]) -> pandas.DataFrame:
    """The frame of objtable.compare from the extension's columns: before and
    after as Int64 (<NA> where there is no such object), the rest objects."""
    return pandas.DataFrame(
        {
            name: pandas.array(columns[name], dtype="Int64")
            if name in ("before", "after")
            else pandas.Series(columns[name], dtype=object)
            for name in _internals.DIFFERENCE_COLUMNS
        }
    )
