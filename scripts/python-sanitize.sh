#!/usr/bin/env bash
# The Python module's C++ under AddressSanitizer + UndefinedBehaviorSanitizer:
# the `python-sanitize` preset's build, then the pytest suite with the
# runtimes preloaded into Debian's python3, which is not built with them.
# The browser tests are left out (its driver and browser would take the
# preload too, and they exercise the page, not the module).
#   bash scripts/python-sanitize.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build-python-sanitize  # the preset's binary folder
cmake --preset python-sanitize >/dev/null
cmake --build --preset python-sanitize -j "$(nproc)"
OBJTABLE_BUILD="$(pwd)/$build" PYTHONPATH="$(pwd)/$build/python" \
  OBJTABLE_PRELOAD="$(gcc -print-file-name=libasan.so):$(gcc -print-file-name=libubsan.so)" ASAN_OPTIONS=detect_leaks=0 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  bash scripts/pytest.sh 1800 tests/python --ignore=tests/python/test_page.py
