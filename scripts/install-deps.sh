#!/usr/bin/env bash
# Installs, on Debian 12 as root, every package the build, the tests, the
# fuzzers, the benchmark, the Windows cross build and the package checks use.
# The one list of them; every script calls this first. Does nothing when
# OBJTABLE_SKIP_INSTALL is set (a machine that has it all).
set -euo pipefail
[ -n "${OBJTABLE_SKIP_INSTALL:-}" ] && exit 0

packages=(
  g++ cmake ninja-build zlib1g-dev              # the tool
  ccache                                        # each configuration's unchanged files compiled once
  libgtest-dev                                  # the tests (its sources also serve the Windows build)
  clang libclang-rt-14-dev                      # fuzzing and sanitizers
  valgrind python3                              # memory check, scripts
  libpugixml-dev libbenchmark-dev               # the benchmark
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev # the Windows cross build
  wine wine64                                   # running the Windows tests
  dpkg-dev lintian file zip unzip pkg-config    # packages, their checks, the installed library
  pybind11-dev python3-pybind11 python3-dev     # the Python module
  python3-setuptools python3-wheel              # its sdist and wheel (python3 -m build),
  python3-build python3-venv                    # installed with pip into venvs
  python3-pytest python3-pandas                 # its tests
  python3-dask python3-distributed              # its Dask reader
  python3-tqdm mypy                             # its progress bar, its type check
  python3-matplotlib                            # its plot
  chromium chromium-driver python3-selenium     # the HTML pages' tests, benchmarks and screenshots
  emscripten nodejs                             # the WebAssembly build of the drop page
)
# npm fetches zlib's source for the WebAssembly build; a node from elsewhere
# (which conflicts with Debian's npm) brings its own.
command -v npm >/dev/null || packages+=(npm)
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${packages[@]}" >/dev/null
