#!/usr/bin/env bash
# Installs the library from a build into a scratch prefix and builds the
# consumer project in examples/consumer against it, as a user of the
# installed files would: with find_package, and with pkg-config. Each runs
# on the sample and must print examples/consumer/expected.txt.
#   bash scripts/consumer.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-check}
bash scripts/install-deps.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/prefix" --component dev >/dev/null

echo "-- find_package"
cmake -S examples/consumer -B "$scratch/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
cmake --build "$scratch/cmake" >/dev/null
"$scratch/cmake/list_objects" examples/sample.qzf >"$scratch/cmake.txt"
diff "$scratch/cmake.txt" examples/consumer/expected.txt

echo "-- pkg-config"
export PKG_CONFIG_PATH=$(dirname "$(find "$scratch/prefix" -name objtable.pc)")
# shellcheck disable=SC2046  # the flags are words
g++ -std=c++20 examples/consumer/main.cpp $(pkg-config --cflags --libs objtable) -o "$scratch/pc_list_objects"
"$scratch/pc_list_objects" examples/sample.qzf >"$scratch/pc.txt"
diff "$scratch/pc.txt" examples/consumer/expected.txt

# A file it cannot read: the reason on standard error, status 1.
if "$scratch/cmake/list_objects" examples/sample.xml 2>"$scratch/err.txt"; then
  echo "a rejected file did not fail" >&2
  exit 1
fi
grep -qx "examples/sample.xml: container rejected: header check failed: first block magic" "$scratch/err.txt"
echo "the consumer built from the installed library reads the sample"
