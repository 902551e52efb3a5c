#!/usr/bin/env bash
# Builds and runs every test on a fresh Debian 12 machine (as root):
# installs the packages (scripts/install-deps.sh), runs the whole suite in a
# normal build and again under AddressSanitizer + UndefinedBehaviorSanitizer,
# the library's threads under ThreadSanitizer, builds the consumer project
# against the installed library, builds and tests the Python module and
# its package (scripts/python.sh), its sdist and wheel installed with pip
# into venvs (scripts/python-package.sh), runs its tests again with the module
# under the sanitizers, builds the drop page and proves its
# WebAssembly reader equal to the native one (scripts/web.sh), cross-builds for Windows and runs its tests
# under wine, builds and checks the Debian packages and the Windows zip
# (with the consumer under wine), fuzzes each target for
# FUZZ_SECONDS (default 90), checks the success path for leaks with
# valgrind, and runs the benchmark once on small files as a smoke test.
# Set OBJTABLE_SKIP_INSTALL=1 to skip apt-get on a machine that has it all.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
export OBJTABLE_SKIP_INSTALL=1  # for the steps below: all is installed now

# Each configuration is a preset (CMakePresets.json): `cmake --preset NAME`,
# `cmake --build --preset NAME`, `ctest --preset NAME` reproduce a step.
jobs=$(nproc)
build_and_test() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
}

echo "== normal build"
build_and_test release
echo "== sanitizer build"
build_and_test sanitize

echo "== ThreadSanitizer: many threads reading at once"
build_and_test tsan
echo "== the installed library, used by a project of its own"
bash scripts/consumer.sh build-check
echo "== the shipped tool and library hold the structural reader alone"
bash scripts/shipped-readers.sh build-check

echo "== the Python module, its command and its Dask reader, with Debian's python3"
bash scripts/python.sh build-python
echo "== the Python package's sdist and wheel, installed with pip into venvs"
bash scripts/python-package.sh build-python

echo "== the Python module's C++ under AddressSanitizer + UndefinedBehaviorSanitizer"
bash scripts/python-sanitize.sh

echo "== the WebAssembly build, its equality with the native library, the drop page in Chromium"
OBJTABLE_NATIVE_BUILD=build-check bash scripts/web.sh build-web

echo "== Windows build, tests under wine"
bash scripts/windows.sh build-windows build-check

echo "== packages"
bash scripts/packages.sh build-check build-windows

echo "== fuzzing"
bash fuzz/run.sh "${FUZZ_SECONDS:-90}"
echo "== memory check of the success path"
bash scripts/memcheck.sh build-check
echo "== benchmark smoke run"
bash bench/run.sh --smoke
