"""Writes one container whose values try the WebAssembly module's columns
where they could part from the view's: numbers (a value is never empty) at the edges of the plain
decimals it parses itself (15 and 16 digits, signs, points, exponents,
spaces, words, bytes that are not UTF-8), players whose bytes differ but
whose text is the same once decoded, types alike that way too.

    python3 tests/web/awkward_columns.py OUT.qzf"""

from __future__ import annotations

import pathlib
import random
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "python"))
from containers import container_of  # noqa: E402

NUMBERS = [
    b"0", b"-0", b"+0", b"7", b"+1", b"-1", b"1.", b".5", b"-.5", b".", b"..", b"+", b"-", b"1.2.3", b"007",
    b"0.1", b"123.456", b"-12.345", b"3.14159265358979", b"314159265358979.", b"1234567890123456",
    b"-999999999999999", b"0.000000000000001", b"12345678901234567890", b"9007199254740993", b"1e3", b"1E-3",
    b"-2.5e+2", b"1e999", b"-1e999", b"1e-999", b"e5", b"1e", b" 1", b"1 ", b"0x10", b"Infinity", b"NaN",
    "\uff11".encode(), "\u00e91".encode(), b"1\xff", b"\xff",
]
# Not UTF-8, each decoding to "b\ufffdc"; a cut sequence; ASCII past six bytes.
PLAYERS = [b"2", b"10", b"b\xffc", b"b\xfec", b"a", "\u00e9".encode(), b"cut \xe2\x80", b"longer than six"]
TYPES = [b"Lighthouse", b"Lighthousf", b"T", b"b\xffc", b"b\xfec", b"T" * 300, "\u00e9t\u00e9".encode()]


def rows() -> list[tuple[bytes, ...]]:
    chosen = random.Random(12345)
    numbers = list(NUMBERS)
    for _ in range(40000):  # values of some MiB: read in several pieces
        digits = "".join(chosen.choice("0123456789") for _ in range(chosen.randint(1, 18)))
        point = chosen.randint(0, len(digits) + 1)
        if point <= len(digits):
            digits = digits[:point] + "." + digits[point:]
        numbers.append(("-" if chosen.random() < 0.3 else "") + digits)
    numbers = [n.encode() if isinstance(n, str) else n for n in numbers]
    return [(TYPES[i * 5 % len(TYPES)], n, numbers[(i + 7) % len(numbers)], numbers[(i + 3) % len(numbers)],
             PLAYERS[i % len(PLAYERS)], b"n%d" % i) for i, n in enumerate(numbers)]


if __name__ == "__main__":
    pathlib.Path(sys.argv[1]).write_bytes(container_of(rows()))
