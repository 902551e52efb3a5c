"""The package objtable built by the project's own CMake build.

pip and python3 -m build call this through pyproject.toml. The extension and
every file of the package come from CMake: the build runs the preset
python-wheel (the preset python, with the C++ runtime linked into the
module) and installs its component python, the files the Debian package
python3-objtable holds, into the wheel. No list of sources or package files
is kept here.
"""

from __future__ import annotations

import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent
PRESET = "python-wheel"
CMAKE_MINIMUM = (3, 21)  # the first that reads CMakePresets.json version 3


def project_version() -> str:
    """The version the CMake project declares, the library's version()."""
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"project\(\s*objtable\s+VERSION\s+([0-9]+\.[0-9]+\.[0-9]+)", text)
    if found is None:
        raise SystemExit("CMakeLists.txt: no project(objtable VERSION x.y.z) line")
    return found.group(1)


class BuildError(SystemExit):
    def __init__(self, message: str) -> None:
        super().__init__(f"objtable: cannot build the extension: {message}")


def _cmake() -> str:
    cmake = shutil.which("cmake")
    if cmake is None:
        raise BuildError(f"CMake {'.'.join(map(str, CMAKE_MINIMUM))} or newer is needed (Debian: apt install cmake)")
    output = subprocess.run([cmake, "--version"], capture_output=True, text=True, check=True).stdout
    found = re.search(r"version ([0-9]+)\.([0-9]+)", output)
    if found is None or tuple(map(int, found.groups())) < CMAKE_MINIMUM:
        raise BuildError(f"CMake {'.'.join(map(str, CMAKE_MINIMUM))} or newer is needed, {cmake} is {output.split()[2]}")
    return cmake


def _compiler() -> str:
    named = os.environ.get("CXX")
    candidates = [named] if named else ["c++", "g++", "clang++"]
    for candidate in candidates:
        path = shutil.which(candidate.split()[0])
        if path is not None:
            return path
    raise BuildError(f"a C++20 compiler is needed, none of {', '.join(candidates)} is on PATH (Debian: apt install g++)")


def _compiles(compiler: str, source: str) -> bool:
    with tempfile.TemporaryDirectory() as scratch:
        probe = pathlib.Path(scratch) / "probe.cpp"
        probe.write_text(source, encoding="utf-8")
        done = subprocess.run([compiler, "-std=c++20", "-fsyntax-only", str(probe)], capture_output=True)
        return done.returncode == 0


def check_tools() -> str:
    """Every system tool a source build needs, each missing one named before
    the build starts rather than deep in its log. Returns cmake's path."""
    cmake = _cmake()
    if shutil.which("ninja") is None:
        raise BuildError("Ninja is needed (Debian: apt install ninja-build)")
    compiler = _compiler()
    if not _compiles(compiler, "#include <span>\n#if __cplusplus < 202002L\n#error\n#endif\n"):
        raise BuildError(f"a C++20 compiler is needed: {compiler} does not compile C++20 (GCC 12 or Clang 14 do)")
    if not _compiles(compiler, "#include <zlib.h>\n"):
        raise BuildError("zlib's headers are needed (Debian: apt install zlib1g-dev)")
    return cmake


class CMakeExtension(Extension):
    def __init__(self, name: str) -> None:
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    """Configures with the preset, builds, and installs the component python
    (stripped) into the folder the wheel is made from."""

    def build_extension(self, ext: Extension) -> None:
        if self.inplace:
            raise BuildError("editable installs are not supported; build with CMake and set PYTHONPATH (README, Python)")
        cmake = check_tools()
        import pybind11

        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        stage = pathlib.Path(self.build_temp).resolve() / "stage"
        subprocess.run(
            [
                cmake,
                "--preset",
                PRESET,
                "-B",
                str(build),
                f"-DPython_EXECUTABLE={sys.executable}",
                f"-Dpybind11_DIR={pybind11.get_cmake_dir()}",
                "-DOBJTABLE_PYTHON_INSTALL_DIR=objtable",
            ],
            cwd=ROOT,
            check=True,
        )
        # CMAKE_BUILD_PARALLEL_LEVEL, when set, bounds the jobs.
        subprocess.run([cmake, "--build", str(build)], check=True)
        shutil.rmtree(stage, ignore_errors=True)
        subprocess.run(
            [cmake, "--install", str(build), "--component", "python", "--prefix", str(stage), "--strip"], check=True
        )
        package = pathlib.Path(self.build_lib) / "objtable"
        shutil.rmtree(package, ignore_errors=True)
        shutil.copytree(stage / "objtable", package)


setup(
    version=project_version(),
    ext_modules=[CMakeExtension("objtable._objtable")],
    cmdclass={"build_ext": CMakeBuild},
    # Not the checkout's build/, which the README's CMake build uses.
    options={"build": {"build_base": "build-wheel"}},
)
