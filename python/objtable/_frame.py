"""pandas frames from the columns the extension builds (objtable._objtable.frame_columns)."""

from __future__ import annotations

from typing import Any

try:
    import pandas
except ImportError as error:
    from . import _missing

    raise _missing("pandas", "pandas", "python3-pandas", "to_pandas and read_frame") from error


def _column(data: Any) -> Any:
    if not isinstance(data, tuple):
        return data  # a numpy array, used as it is
    kind, first, second = data
    if kind == "integer":
        return pandas.arrays.IntegerArray(first, second)
    # Codes and sorted categories given whole: pandas never hashes the
    # values (it cannot hash text holding lone surrogates).
    dtype = pandas.CategoricalDtype(pandas.Index(second, dtype=object), ordered=False)
    return pandas.Categorical.from_codes(first, dtype=dtype)


def frame_of(columns: dict[str, Any]) -> pandas.DataFrame:
    """One DataFrame of the columns, in their order, with a RangeIndex."""
    return pandas.DataFrame({name: _column(data) for name, data in columns.items()}, copy=False)
