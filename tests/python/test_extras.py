"""The optional parts without their packages: each names the extra that
brings it (objtable[...]) and Debian's package, and the command's options
are bad usage (status 2) before a file is read. The packages are made
unimportable in a fresh interpreter (None in sys.modules)."""

from __future__ import annotations

import os
import pathlib
import subprocess
import sys

import pytest

import objtable

SAMPLE = str(pathlib.Path(__file__).resolve().parents[2] / "examples" / "sample.qzf")
ENV = {**os.environ, "PYTHONPATH": os.path.dirname(os.path.dirname(os.path.abspath(objtable.__file__)))}
WITHOUT = "import sys\nfor name in sys.argv[1].split(','): sys.modules[name] = None\n"


def run(absent: str, code: str, *args: str) -> subprocess.CompletedProcess[str]:
    return subprocess.run(
        [sys.executable, "-c", WITHOUT + code, absent, *args], capture_output=True, text=True, timeout=60, env=ENV
    )


@pytest.mark.parametrize(
    "absent, call, extra, debian",
    [
        ("numpy,pandas", "objtable.read(path).to_pandas()", "pandas", "python3-pandas"),
        ("pandas", "objtable.read(path).to_pandas(numeric=True)", "pandas", "python3-pandas"),
        ("pandas", "objtable.read_frame([path])", "pandas", "python3-pandas"),
        ("dask", "import objtable.dask", "dask", "python3-dask python3-distributed"),
        ("matplotlib", "objtable.read(path).plot()", "plot", "python3-matplotlib"),
        ("tqdm", "objtable.read_many([path], progress=True)", "progress", "python3-tqdm"),
    ],
)
def test_a_part_without_its_package_names_its_extra(absent, call, extra, debian):
    code = f"""
import objtable
path = sys.argv[2]
try:
    {call}
except ImportError as error:
    print(error)
else:
    print("no ImportError")
"""
    done = run(absent, code, SAMPLE)
    assert done.returncode == 0, done.stderr
    assert f"pip install 'objtable[{extra}]'" in done.stdout and f"apt install {debian}" in done.stdout, done.stdout


@pytest.mark.parametrize(
    "absent, option, extra",
    [("numpy", "--numeric", "numeric"), ("numpy", "--unescape", "numeric"), ("tqdm", "--progress", "progress")],
)
def test_the_command_without_an_options_package_is_bad_usage(absent, option, extra):
    code = "from objtable.__main__ import main\nsys.exit(main(sys.argv[2:]))"
    done = run(absent, code, option, SAMPLE)
    assert (done.returncode, done.stdout) == (2, "")
    assert f"pip install 'objtable[{extra}]'" in done.stderr, done.stderr


def test_the_command_reads_without_the_optional_packages():
    code = "from objtable.__main__ import main\nsys.exit(main(sys.argv[2:]))"
    done = run("numpy,pandas,dask,matplotlib,tqdm", code, SAMPLE)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines()[1] == "Lighthouse,120.5,48.25,0,0,Old Beacon"
