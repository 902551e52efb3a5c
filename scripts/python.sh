#!/usr/bin/env bash
# Builds and checks the Python package with Debian's own python3 (not any
# other python3 that comes first on PATH): the module and the tool in one
# tree, the pytest suite (which compares the module with that tool, and
# drives the HTML page in headless Chromium), mypy --strict on the package
# and a user's script, the
# python3-objtable Debian package (contents listed, lintian without errors
# or warnings), and the unpacked package imported from a clean environment
# reading the sample.
#   bash scripts/python.sh [BUILD_DIR]     (default build-python)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-python}
python=/usr/bin/python3
bash scripts/install-deps.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "-- build"
# Tests are the pytest suite below; the C++ suites run in the other builds.
cmake --preset python -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)"

echo "-- pytest"
OBJTABLE_BUILD="$(pwd)/$build" PYTHONPATH="$(pwd)/$build/python" bash scripts/pytest.sh 1800 tests/python

echo "-- mypy --strict"
# The package as written (its .py files and the extension's _objtable.pyi)
# and a user's script against it.
(cd python && mypy --config-file mypy.ini --cache-dir "$scratch/mypy" objtable ../tests/python/typing/user_script.py)

echo "-- Debian package"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/packages/python3-objtable_*_amd64.deb)
echo "$deb"
dpkg-deb --field "$deb"
dpkg-deb --contents "$deb"
lintian --fail-on error,warning --tag-display-limit 0 "$deb"
dpkg-deb -x "$deb" "$scratch/deb"
sample=$(pwd)/examples/sample.qzf
(cd "$scratch" && env -i PYTHONPATH="$scratch/deb/usr/lib/python3/dist-packages" PYTHONDONTWRITEBYTECODE=1 \
  "$python" -c '
import sys, objtable
assert objtable.__file__.startswith(sys.argv[2]), objtable.__file__
table = objtable.read(sys.argv[1])
assert [row.type for row in table] == ["Lighthouse", "Frigate", "Watchtower", "Market"], list(table)
print("the unpacked package reads", len(table), "objects from the sample, version", objtable.__version__)
' "$sample" "$scratch/deb/")
env -i PYTHONPATH="$scratch/deb/usr/lib/python3/dist-packages" "$python" -m objtable "$sample" >"$scratch/sample.csv"
"$python" -c '
import csv, sys
rows = list(csv.reader(open(sys.argv[1], newline="", encoding="utf-8")))
expected = [line.split(",") for line in open(sys.argv[2], encoding="utf-8").read().split("\n")]
assert rows == expected, (rows, expected)
' "$scratch/sample.csv" examples/sample.csv
echo "the unpacked package's command gives the sample's table as CSV"
env -i PYTHONPATH="$scratch/deb/usr/lib/python3/dist-packages" "$python" -m objtable --html "$scratch/sample.html" "$sample"
grep -q 'const ObjtableView' "$scratch/sample.html"
echo "the unpacked package's command writes the sample's page with the view inline"
