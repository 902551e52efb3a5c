"""Fixtures for the Python tests: the build tree's tool, and files written
from bytes."""

from __future__ import annotations

import os
import pathlib
from typing import Callable

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]


@pytest.fixture(scope="session")
def build_dir() -> pathlib.Path:
    """The build tree holding both the module and the tool (scripts/python.sh sets OBJTABLE_BUILD)."""
    return pathlib.Path(os.environ.get("OBJTABLE_BUILD", ROOT / "build-python"))


@pytest.fixture(scope="session")
def tool(build_dir: pathlib.Path) -> pathlib.Path:
    path = build_dir / "objtable"
    assert path.is_file(), f"the tool is not built at {path}"
    return path


@pytest.fixture
def write(tmp_path: pathlib.Path) -> Callable[[str, bytes], pathlib.Path]:
    """write(name, data) -> the path of a new file holding data."""

    def write_file(name: str, data: bytes) -> pathlib.Path:
        path = tmp_path / name
        path.write_bytes(data)
        return path

    return write_file
