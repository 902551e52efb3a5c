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
source scripts/consumer-build.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/prefix" --component dev >/dev/null

echo "-- find_package"
consumer_build "$scratch/cmake" -DCMAKE_PREFIX_PATH="$scratch/prefix"
consumer_check "$scratch/cmake/list_objects"

echo "-- pkg-config"
export PKG_CONFIG_PATH=$(dirname "$(find "$scratch/prefix" -name objtable.pc)")
# shellcheck disable=SC2046  # the flags are words
g++ -std=c++20 examples/consumer/main.cpp $(pkg-config --cflags --libs objtable) -o "$scratch/pc_list_objects"
consumer_check "$scratch/pc_list_objects"

# A file it cannot read: the reason on standard error, status 1.
if "$scratch/cmake/list_objects" examples/sample.xml 2>"$scratch/err.txt"; then
  echo "a rejected file did not fail" >&2
  exit 1
fi
grep -qx "examples/sample.xml: container rejected: header check failed: first block magic" "$scratch/err.txt"
echo "the consumer built from the installed library reads the sample"
