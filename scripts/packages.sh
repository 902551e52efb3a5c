#!/usr/bin/env bash
# Builds and checks the packages: the Debian package from the Linux build
# (contents listed, lintian without errors, unpacked and run on the sample)
# and the Windows zip from the Windows build (contents listed, unpacked, its
# objtable.exe run under wine on the sample).
#   bash scripts/packages.sh [LINUX_BUILD_DIR] [WINDOWS_BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
linux=${1:-build-check}
windows=${2:-build-windows}
bash scripts/install-deps.sh
source scripts/wine-env.sh "$windows"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "-- Debian package"
(cd "$linux" && cpack -G DEB >/dev/null)
deb=$(ls "$linux"/packages/objtable_*_amd64.deb)
echo "$deb"
dpkg-deb --field "$deb"
dpkg-deb --contents "$deb"
lintian --fail-on error --tag-display-limit 0 "$deb"
dpkg-deb -x "$deb" "$scratch/deb"
"$scratch/deb/usr/bin/objtable" examples/sample.qzf >"$scratch/deb.csv"
cmp "$scratch/deb.csv" examples/sample.csv
echo "the unpacked package's objtable gives the sample's table"

echo "-- Windows zip"
(cd "$windows" && cpack -G ZIP >/dev/null)
zip=$(ls "$windows"/packages/objtable-*-windows-x86_64.zip)
echo "$zip"
unzip -l "$zip"
unzip -q "$zip" -d "$scratch/zip"
wine "$scratch/zip/objtable.exe" examples/sample.qzf >"$scratch/zip.csv"
sed 's/$/\r/' examples/sample.csv | head -c -1 >"$scratch/expected.csv"  # CR LF for every LF
cmp "$scratch/zip.csv" "$scratch/expected.csv"
echo "the zip's objtable.exe gives the sample's table, with Windows line ends"
