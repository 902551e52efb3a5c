#!/usr/bin/env bash
# Cross-builds objtable.exe and the test programs for Windows with MinGW-w64,
# runs the test programs under wine (ctest, through the toolchain's
# emulator), then runs the .exe under wine from the Linux side as a user
# would: Windows line ends, exit statuses, Unicode paths.
#   bash scripts/windows.sh [WINDOWS_BUILD_DIR] [LINUX_BUILD_DIR]
# The Linux build dir must hold a test build (for windows_exe_test).
set -euo pipefail
cd "$(dirname "$0")/.."
windows=${1:-build-windows}
linux=${2:-build-check}
bash scripts/install-deps.sh

source scripts/wine-env.sh "$windows"

cmake --preset windows -B "$windows" >/dev/null
cmake --build "$windows" -j "$(nproc)"
ctest --test-dir "$windows" --output-on-failure -j "$(nproc)"

if [ ! -x "$linux/tests/windows_exe_test" ]; then
  cmake --preset release -B "$linux" >/dev/null
  cmake --build "$linux" -j "$(nproc)" --target windows_exe_test
fi
OBJTABLE_WINDOWS_EXE="$PWD/$windows/objtable.exe" "$linux/tests/windows_exe_test"
