"""The comparison through the C interface the page calls: natively
(web/wasm/reading_json --compare) on the comparison's cases, the rows the
Python module's frame gives, and the WebAssembly module under node (its
reading_json.js) byte for byte the same.

Run by scripts/web.sh with OBJTABLE_READING_JSON (the native program) and
OBJTABLE_MODULE (the WebAssembly module) set."""

from __future__ import annotations

import json
import os
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "python"))
from containers import comparison_cases, container_of  # noqa: E402

READING_JSON = os.environ["OBJTABLE_READING_JSON"]
MODULE = os.environ["OBJTABLE_MODULE"]


def test_cases_natively_and_in_webassembly(tmp_path):
    cases = comparison_cases()
    pairs: list[str] = []
    for name, before, after, _ in cases:
        for side, rows in (("before", before), ("after", after)):
            path = tmp_path / f"{name}-{side}.qzf"
            path.write_bytes(container_of(rows))
            pairs.append(str(path))
    native = subprocess.run([READING_JSON, "--compare", *pairs], capture_output=True, check=True, timeout=60).stdout
    lines = [json.loads(line) for line in native.decode("utf-8").splitlines()]
    assert len(lines) == len(cases)
    for (name, _, _, expected), line in zip(cases, lines):
        # reading_json writes each byte above ASCII as its own \u00XX.
        values = line["values"].encode("latin-1").decode("utf-8").split("\0")[:-1]
        rows = ["|".join(values[i : i + 6]) for i in range(0, len(values), 6)]
        assert (line["rows"], rows) == (len(expected), expected), name
    wasm = subprocess.run(
        ["node", str(ROOT / "web" / "wasm" / "reading_json.js"), MODULE, "--compare", *pairs],
        capture_output=True,
        check=True,
        timeout=120,
    ).stdout
    assert wasm == native
