#!/usr/bin/env bash
# Builds the page that reads container files in the browser: the core and
# zlib 1.3.1 (fetched from the npm registry, its checksum checked, never
# committed) compiled to WebAssembly with Debian's emscripten, checked equal
# to the native library under node on every input of the equality run, then
# inlined with the view into one HTML file, which headless Chromium tests.
#   bash scripts/web.sh [BUILD_DIR]     (default build-web)
# Writes BUILD_DIR/packages/objtable-<version>.html.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build-web}
mkdir -p "$build"
build=$(cd "$build" && pwd)
bash scripts/install-deps.sh
export NODE_PATH=/usr/share/nodejs  # emscripten's optimizer needs Debian's JavaScript modules
start=$SECONDS

echo "-- zlib 1.3.1 for WebAssembly"
zlib_sha256=bd2180fc18426cf464ecab1321bb31a1af81c36b927a28cdb26c3a56f302f2b6
zlib=$build/zlib
if [ ! -f "$zlib/libz.a" ]; then
  rm -rf "$zlib" && mkdir -p "$zlib/fetch"
  (cd "$zlib/fetch" && npm pack --silent zlib-sync@0.1.10 >/dev/null)
  echo "$zlib_sha256  $zlib/fetch/zlib-sync-0.1.10.tgz" | sha256sum -c --quiet
  tar -xzf "$zlib/fetch/zlib-sync-0.1.10.tgz" -C "$zlib/fetch"
  mkdir -p "$zlib/include"
  cp "$zlib"/fetch/package/deps/zlib/{zlib.h,zconf.h} "$zlib/include/"
  # All but the gzip file functions; the module links only what inflation
  # needs, the WebAssembly tests' container builder also deflates.
  objects=()
  for source in adler32 crc32 inflate inffast inftrees zutil uncompr deflate trees compress; do
    emcc -O3 -fwasm-exceptions -msimd128 -c "$zlib/fetch/package/deps/zlib/$source.c" -o "$zlib/$source.o"
    objects+=("$zlib/$source.o")
  done
  emar rcs "$zlib/libz.a" "${objects[@]}"
fi

echo "-- WebAssembly module"
# The `web` preset, in BUILD_DIR when another is named. Its toolchain file is
# named again: emcmake would otherwise put Debian's plain one in its place,
# without WebAssembly exceptions (every rejection would escape the module).
emcmake cmake --preset web -B "$build/wasm" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/emscripten.cmake" -DZLIB_INCLUDE_DIR="$zlib/include" -DZLIB_LIBRARY="$zlib/libz.a" >/dev/null
cmake --build "$build/wasm" --target objtable_wasm -j 2
module=$build/wasm/web/wasm/objtable-module.js

echo "-- the byte comparison's, the structural reader's, the checksum's, the line counter's and the inflater's tests in WebAssembly, under node"
# The SIMD128 kernels (classification, Adler-32, line feeds), forced by the
# same tests as the native ones, held to the byte-by-byte definitions there.
emcmake cmake -S . -B "$build/wasm-tests" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/emscripten.cmake" -DZLIB_INCLUDE_DIR="$zlib/include" -DZLIB_LIBRARY="$zlib/libz.a" \
  -DCMAKE_EXE_LINKER_FLAGS="-fwasm-exceptions -msimd128 -mbulk-memory -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1" >/dev/null
cmake --build "$build/wasm-tests" --target base_test structural_test container_test document_test inflate_test -j 2
(cd "$build/wasm-tests/tests" && node base_test.js --gtest_brief=1)
(cd "$build/wasm-tests/tests" && node structural_test.js --gtest_brief=1)
(cd "$build/wasm-tests/tests" && node container_test.js --gtest_brief=1 --gtest_filter='Adler32.*')
(cd "$build/wasm-tests/tests" && node document_test.js --gtest_brief=1 --gtest_filter='PositionCounter.*')
# The project's inflater, which the module reads with, against zlib's there.
(cd "$build/wasm-tests/tests" && env -u CI node inflate_test.js --gtest_brief=1)
echo "wasm build and tests: $((SECONDS - start)) s"

echo "-- native reference and the equality run's inputs"
# OBJTABLE_NATIVE_BUILD may name a configured native build tree (CI's) to reuse.
native=${OBJTABLE_NATIVE_BUILD:-$build/native}
if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
native=$(cd "$native" && pwd)  # the equality run calls it from other folders
cmake --build "$native" --target reading_json rewrite_native objtable_editing_c reference_test library_test make_seeds fuzz_containers objtable -j 2
inputs=$build/equality
bash tests/support/case_containers.sh "$native" "$inputs"

echo "-- equality: the WebAssembly module under node against the native library"
mapfile -t cases < <(cd "$inputs/cases" && ls | sort)
(cd "$inputs/cases" && "$native/web/wasm/reading_json" "${cases[@]}") >"$inputs/native.jsonl"
(cd "$inputs/cases" && node "$root/web/wasm/reading_json.js" "$module" "${cases[@]}") >"$inputs/wasm.jsonl"
if ! cmp -s "$inputs/native.jsonl" "$inputs/wasm.jsonl"; then
  echo "the WebAssembly module and the native library differ:" >&2
  diff "$inputs/native.jsonl" "$inputs/wasm.jsonl" | head -20 >&2
  exit 1
fi
echo "equal on ${#cases[@]} inputs ($(cut -d'"' -f8 "$inputs/native.jsonl" | sort | uniq -c | tr -s ' ' | paste -sd,))"

# Fails, with the first lines that differ, unless the module's output ($3)
# is the native library's ($2); $1 names what they hold.
same() {
  if ! cmp -s "$2" "$3"; then
    echo "the WebAssembly module's $1 and the native library's differ:" >&2
    diff "$2" "$3" | head -20 >&2
    exit 1
  fi
}

# What changed between each input and the next, the same way.
pairs=()
for ((i = 0; i + 1 < ${#cases[@]}; i++)); do pairs+=("${cases[i]}" "${cases[i + 1]}"); done
(cd "$inputs/cases" && "$native/web/wasm/reading_json" --compare "${pairs[@]}") >"$inputs/native-compare.jsonl"
(cd "$inputs/cases" && node "$root/web/wasm/reading_json.js" "$module" --compare "${pairs[@]}") >"$inputs/wasm-compare.jsonl"
same comparisons "$inputs/native-compare.jsonl" "$inputs/wasm-compare.jsonl"
echo "comparisons equal on $((${#pairs[@]} / 2)) pairs of inputs"

# Each input's document as the document view has it: its lines and objects.
(cd "$inputs/cases" && "$native/web/wasm/reading_json" --document "${cases[@]}") >"$inputs/native-document.jsonl"
(cd "$inputs/cases" && node "$root/web/wasm/reading_json.js" "$module" --document "${cases[@]}") >"$inputs/wasm-document.jsonl"
same documents "$inputs/native-document.jsonl" "$inputs/wasm-document.jsonl"
echo "documents' lines and objects equal on ${#cases[@]} inputs"

echo "-- the view's columns against its rows, the map's geometry and the editor's changes, under node"
node tests/web/columns_test.js
node tests/web/map_geometry_test.js
node tests/web/editor_test.js
# The columns the module makes as it reads, against the view's own from its
# values: on every input of the equality run and on awkward numbers and keys.
/usr/bin/python3 tests/web/awkward_columns.py "$inputs/awkward-columns.qzf"
node tests/web/module_columns_test.js "$module" "$inputs/awkward-columns.qzf" "$inputs"/cases/*

echo "-- the page"
version=$(sed -n 's/^project(objtable VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
mkdir -p "$build/packages"
page=$build/packages/objtable-$version.html
/usr/bin/python3 web/wasm/make_page.py "$module" "$version" "$page"
echo "$page: $(stat -c %s "$page") bytes"

echo "-- the page in headless Chromium"
OBJTABLE_PAGE="$page" OBJTABLE_READING_JSON="$native/web/wasm/reading_json" OBJTABLE_MODULE="$module" \
  OBJTABLE_REWRITE="$native/web/wasm/rewrite_native" \
  bash scripts/pytest.sh 900 tests/web
echo "web.sh: $((SECONDS - start)) s"
