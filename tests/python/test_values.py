"""Numbers, integers, categories and decoded references in frames: every
value compared with Python's own reading of the same text (float(), int(),
chr()), and the frames with those pandas builds from the string frame."""

from __future__ import annotations

import math
import re

import numpy
import pandas
import pytest

import objtable
from containers import container_of

# The grammar a number must have whole; float() reads such a text.
NUMBER = re.compile(rb"[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?")
INTEGER = re.compile(rb"[+-]?[0-9]+")
REFERENCE = re.compile(rb"&(lt|gt|amp|quot|apos);|&#([0-9]+);|&#x([0-9a-fA-F]+);")
NAMED = {b"lt": b"<", b"gt": b">", b"amp": b"&", b"quot": b'"', b"apos": b"'"}


def python_number(text: bytes) -> float:
    return float(text) if NUMBER.fullmatch(text) else math.nan


def python_integer(text: bytes) -> int | None:
    if not INTEGER.fullmatch(text) or not -(2**63) <= int(text) < 2**63:
        return None
    return int(text)


def python_unescape(text: bytes) -> bytes:
    def decoded(match: re.Match[bytes]) -> bytes:
        if match.group(1):
            return NAMED[match.group(1)]
        code = int(match.group(2), 10) if match.group(2) else int(match.group(3), 16)
        if 1 <= code <= 0x10FFFF and not 0xD800 <= code <= 0xDFFF:
            return chr(code).encode("utf-8")
        return match.group(0)

    return REFERENCE.sub(decoded, text)


NUMBER_TEXTS = [
    b"0", b"5", b"+5", b"-5", b".5", b"5.", b"-.5", b"+.5e3", b"-0", b"-0.0", b"+0", b"007", b"00.5e-0001",
    b"1e5", b"1E5", b"1e+5", b"1e-5", b"96", b"0.1", b"77.125", b"1.7976931348623157e308",
    b"1.7976931348623159e308", b"1e308", b"1e309", b"1e999", b"-1e999", b"1e-400", b"-1e-400", b"4e-324",
    b"2.4703282292062328e-324", b"2.4703282292062327e-324", b"2.2250738585072011e-308",
    b"1e99999999999999999999", b"-1e-99999999999999999999", b"0e99999999999999999999",
    b"9" * 400, b"0." + b"0" * 400 + b"1", b"1" + b"0" * 400 + b"e-400", b"0." + b"0" * 330 + b"1e10",
    b"123456789012345678901234567890", b"9007199254740993",
    # not numbers
    b".", b"+", b"-", b"e5", b".e5", b"1e", b"1e+", b"1.2.3", b"+-1", b"--1", b" 5", b"5 ", b"1 5", b"5\t",
    b"inf", b"-inf", b"Infinity", b"nan", b"NaN", b"0x10", b"1_000", b"1,5", b"\xd9\xa3", b"\xef\xbc\x95",
    b"5\xff", b"1d5", b"5f",
]
INTEGER_TEXTS = [
    b"0", b"-0", b"+7", b"007", b"9223372036854775807", b"9223372036854775808", b"-9223372036854775808",
    b"-9223372036854775809", b"00000000000000000000009223372036854775807", b"99999999999999999999999",
    b"+", b"-", b"1.0", b"1e3", b" 1", b"1 ", b"0x1", b"1_0", b"\xd9\xa3", b"+-1", b"inf",
]
REFERENCE_TEXTS = [
    b"&lt;&gt;&amp;&quot;&apos;", b"&amp;lt;", b"&amp;amp;", b"a&b&amp;c", b"&&amp;", b"&#65;", b"&#x41;",
    b"&#x4a;&#x4A;", b"&#X41;", b"&#0065;", b"&#" + b"0" * 60 + b"65;", b"&#99999999999999999999;",
    b"&#xD7FF;", b"&#xD800;", b"&#xDFFF;", b"&#xE000;", b"&#0;", b"&#x0;", b"&#1;", b"&#x10FFFF;", b"&#x110000;",
    b"&#1114111;", b"&#1114112;", b"&#xe9;&#233;", b"&#x1F600;", b"&amp", b"&lt", b"&#65", b"&#x41",
    b"&#;", b"&#x;", b"& amp;", b"&;", b"&unknown;", b"&AMP;", b"&nbsp;", b"\xff&amp;\xfe", b"\xe2&#x82;\xac",
    b"\xc3&#xa9;", b"plain", b"&", b"&&&", b"&#38;lt;", b"&#x26;#65;",
]


def frame_of(column: str, texts: list[bytes], raw: bool = False, **options: bool) -> pandas.DataFrame:
    """A table whose `column` holds the texts (the other values plain)."""
    index = objtable.COLUMNS.index(column)
    rows = []
    for text in texts:
        row = [b"T", b"1", b"2", b"3", b"4", b"N"]
        row[index] = text
        rows.append(tuple(row))
    return objtable.loads(container_of(rows), raw=raw).to_pandas(**options)


def same_float(a: float, b: float) -> bool:
    return repr(a) == repr(b)  # nan == nan, and -0.0 apart from 0.0


@pytest.mark.parametrize("column", ["PosX", "PosY", "Orientation"])
def test_numbers_are_what_float_gives(column):
    frame = frame_of(column, NUMBER_TEXTS, numeric=True)
    assert frame[column].dtype == numpy.float64
    got = frame[column].tolist()
    # The texts as the table holds them (the reader trims whitespace around a value).
    texts = [text.encode("utf-8", "surrogateescape") for text in frame_of(column, NUMBER_TEXTS)[column]]
    for text, value in zip(texts, got):
        assert same_float(value, python_number(text)), (text[:50], value)


def test_player_is_an_int64_or_missing():
    frame = frame_of("Player", INTEGER_TEXTS, numeric=True)
    assert frame["Player"].dtype == pandas.Int64Dtype()
    got = [None if value is pandas.NA else value for value in frame["Player"]]
    texts = [text.encode("utf-8", "surrogateescape") for text in frame_of("Player", INTEGER_TEXTS)["Player"]]
    assert got == [python_integer(text) for text in texts]
    assert got[:4] == [0, 0, 7, 7] and got[4] == 2**63 - 1 and got[5] is None and got[6] == -(2**63)


@pytest.mark.parametrize("raw", [False, True])
def test_references_decode_as_python_reads_them(raw):
    frame = frame_of("Name", REFERENCE_TEXTS, raw=raw, unescape=True)
    expected = [python_unescape(text) for text in REFERENCE_TEXTS]
    if not raw:
        expected = [text.decode("utf-8", "surrogateescape") for text in expected]  # type: ignore[misc]
    assert frame["Name"].tolist() == expected
    assert expected[1] == (b"&lt;" if raw else "&lt;")  # one pass: a decoded '&' starts nothing


def test_raw_frames(write):
    rows = [(b"&#xe9;", b"1", b"2", b"3", b"4", b"caf&#233;"), (b"\xff", b"x", b"2", b"3", b"4", b"")]
    table = objtable.read(write("raw.qzf", container_of(rows)), raw=True)
    frame = table.to_pandas(numeric=True, unescape=True)
    assert frame["Name"].tolist() == ["café".encode(), b""]
    assert list(frame["Type"].cat.categories) == ["é".encode(), b"\xff"]
    assert frame["PosX"].tolist()[0] == 1.0 and math.isnan(frame["PosX"].tolist()[1])


def test_unescape_comes_before_numbers():
    frame = frame_of("PosX", [b"&#49;&#50;.5", b"&#x2D;3", b"1&amp;"], numeric=True, unescape=True)
    assert frame["PosX"].tolist()[:2] == [12.5, -3.0] and math.isnan(frame["PosX"].tolist()[2])
    assert frame_of("Player", [b"&#43;5"], numeric=True, unescape=True)["Player"].tolist() == [5]


MIXED = [
    (b"Tower", b"1.5", b"-2", b"90", b"1", b"Gate &amp; wall"),
    (b"Wall", b"x", b"+1", b"1e999", b"02", b"W"),
    (b"Tower", b"-0", b".5", b"5.", b"-9223372036854775808", b"-"),
    (b"Ab", b"3", b"4", b"inf", b"1.5", b"&#xe9;"),
    (b"Zz", b"-", b"1e-400", b"7", b"x", b"z"),
]


def numeric_by_pandas(strings: pandas.DataFrame) -> pandas.DataFrame:
    """The numeric frame built from the string frame by pandas itself."""
    converted = strings.copy()
    for column in ("PosX", "PosY", "Orientation"):
        converted[column] = numpy.array([python_number(v.encode()) for v in strings[column]], dtype=numpy.float64)
    converted["Player"] = pandas.array([python_integer(v.encode()) for v in strings["Player"]], dtype="Int64")
    converted["Type"] = strings["Type"].astype("category")
    return converted


def test_numeric_frame_equals_the_one_pandas_builds():
    table = objtable.loads(container_of(MIXED * 3))
    strings = table.to_pandas()
    assert (strings.dtypes == object).all() and isinstance(strings.index, pandas.RangeIndex)
    assert strings.values.tolist() == [list(row) for row in table]
    pandas.testing.assert_frame_equal(table.to_pandas(numeric=True), numeric_by_pandas(strings))
    decoded = strings.apply(lambda column: column.map(lambda v: python_unescape(v.encode()).decode()))
    pandas.testing.assert_frame_equal(table.to_pandas(unescape=True), decoded)
    pandas.testing.assert_frame_equal(table.to_pandas(numeric=True, unescape=True), numeric_by_pandas(decoded))
    empty = objtable.loads(container_of([])).to_pandas(numeric=True)
    assert len(empty) == 0 and list(map(str, empty.dtypes)) == list(map(str, table.to_pandas(numeric=True).dtypes))


def test_types_that_are_not_utf8_keep_every_category():
    # Lone surrogates (from bytes that are not UTF-8) defeat pandas' hashing;
    # the codes and sorted categories are built without it.
    kinds = [b"\xff", b"a", b"\xed\xa0\x80", b"\xee\x80\x80", b"\xff", b"\xc3\xa9", b"a", b"\x80x"]
    table = objtable.loads(container_of([(kind, b"1", b"2", b"3", b"4", b"n") for kind in kinds]))
    column = table.to_pandas(numeric=True)["Type"]
    values = [kind.decode("utf-8", "surrogateescape") for kind in kinds]
    assert list(column.cat.categories) == sorted(set(values))
    assert [column.cat.categories[code] for code in column.cat.codes] == values
    frame = objtable.read_frame([], numeric=True)
    assert list(frame.columns) == ["path", *objtable.COLUMNS] and len(frame) == 0


def random_number_texts(count: int) -> list[bytes]:
    """Decimal texts around the quick path's edges: 14 to 17 significant
    digits, powers of ten near 10^±22, leading and trailing zeros."""
    import random

    generator = random.Random(19)
    texts = []
    for _ in range(count):
        digits = "".join(generator.choice("0123456789") for _ in range(generator.randint(1, 18)))
        point = generator.randint(0, len(digits))
        text = digits[:point] + "." + digits[point:] if generator.random() < 0.7 else digits
        if generator.random() < 0.6:
            text += "e%d" % generator.randint(-30, 30)
        if generator.random() < 0.3:
            text = generator.choice("+-") + text
        texts.append(text.encode() if text.strip("+-.") else b"0")
    return texts


def test_random_numbers_are_what_float_gives():
    texts = random_number_texts(5000) + [b"123456789012345e-22", b"1234567890123456e-22", b"1e22", b"1e23",
                                          b"999999999999999e22", b"0.000000000000000000001e-22", b"9007199254740993e0"]
    got = frame_of("PosX", texts, numeric=True)["PosX"].tolist()
    wrong = [(text, value) for text, value in zip(texts, got) if not same_float(value, python_number(text))]
    assert wrong == []
