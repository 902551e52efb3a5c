#!/usr/bin/env bash
# Builds and runs every test on a fresh Debian 12 machine (as root):
# installs the build packages, then the whole suite in a normal build and
# again under AddressSanitizer + UndefinedBehaviorSanitizer.
# Set OBJTABLE_SKIP_INSTALL=1 to skip apt-get on a machine that has it all.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${OBJTABLE_SKIP_INSTALL:-}" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq g++ cmake ninja-build zlib1g-dev libgtest-dev >/dev/null
fi

jobs=$(nproc)
build_and_test() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "== normal build"
build_and_test build-check -DCMAKE_BUILD_TYPE=Release
echo "== sanitizer build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  build_and_test build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOBJTABLE_SANITIZE=ON
