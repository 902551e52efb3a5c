#!/usr/bin/env bash
# Builds and checks the packages: the Debian packages from the Linux build
# (objtable and libobjtable-dev: contents listed, lintian without errors or
# warnings, the tool unpacked and run on the sample, the consumer project
# built against the unpacked library) and the Windows zip from the Windows
# build (contents listed, unpacked, its objtable.exe run under wine on the
# sample, the consumer cross-built against its library and run under wine).
#   bash scripts/packages.sh [LINUX_BUILD_DIR] [WINDOWS_BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
linux=${1:-build-check}
windows=${2:-build-windows}
bash scripts/install-deps.sh
source scripts/wine-env.sh "$windows"
source scripts/consumer-build.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "-- Debian packages"
rm -rf "$linux/packages"
(cd "$linux" && cpack -G DEB >/dev/null)
deb=$(ls "$linux"/packages/objtable_*_amd64.deb)
dev=$(ls "$linux"/packages/libobjtable-dev_*_amd64.deb)
for package in "$deb" "$dev"; do
  echo "$package"
  dpkg-deb --field "$package"
  dpkg-deb --contents "$package"
  lintian --fail-on error,warning --tag-display-limit 0 "$package"
done
dpkg-deb -x "$deb" "$scratch/deb"
"$scratch/deb/usr/bin/objtable" examples/sample.qzf >"$scratch/deb.csv"
cmp "$scratch/deb.csv" examples/sample.csv
echo "the unpacked package's objtable gives the sample's table"
dpkg-deb -x "$dev" "$scratch/dev"
consumer_build "$scratch/consumer" -DCMAKE_PREFIX_PATH="$scratch/dev/usr"
consumer_check "$scratch/consumer/list_objects"
echo "the consumer built against the unpacked libobjtable-dev reads the sample"

echo "-- Windows zip"
rm -rf "$windows/packages"
(cd "$windows" && cpack -G ZIP >/dev/null)
zip=$(ls "$windows"/packages/objtable-*-windows-x86_64.zip)
echo "$zip"
unzip -l "$zip"
unzip -q "$zip" -d "$scratch/zip"
wine "$scratch/zip/objtable.exe" examples/sample.qzf >"$scratch/zip.csv"
sed 's/$/\r/' examples/sample.csv | head -c -1 >"$scratch/expected.csv"  # CR LF for every LF
cmp "$scratch/zip.csv" "$scratch/expected.csv"
echo "the zip's objtable.exe gives the sample's table, with Windows line ends"
for member in LICENSE include/objtable/objtable.h include/objtable/faults.h include/objtable/version.h lib/libobjtable.a \
  lib/cmake/objtable/objtableConfig.cmake; do
  [ -f "$scratch/zip/$member" ] || { echo "the zip lacks $member" >&2; exit 1; }
done
# The toolchain searches for packages only under its own root: name the
# unpacked one directly.
consumer_build "$scratch/consumer-windows" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
  -Dobjtable_DIR="$scratch/zip/lib/cmake/objtable"
consumer_check wine "$scratch/consumer-windows/list_objects.exe"
echo "the consumer cross-built against the zip's library reads the sample under wine"
