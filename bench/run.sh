#!/usr/bin/env bash
# Builds the benchmark programs, generates the containers and compares
# objtable with the floor, the streaming limit and the peers side by side, then
# the Python module against the tool and its peer (bench/python_bench.py), then
# the HTML page's size and ready time in headless Chromium (bench/page_bench.py).
#   bash bench/run.sh           full run: 1, 1,000, 100,000 and 1,000,000 objects,
#                               ROUNDS rounds (default 7), 200 startup runs
#   bash bench/run.sh --smoke   CI: the 1- and 1,000-object files, one round,
#                               5 startup runs, a short microbenchmark pass; no
#                               timing claims
set -euo pipefail
cd "$(dirname "$0")/.."
smoke=""
[ "${1:-}" = "--smoke" ] && smoke=1

bash scripts/install-deps.sh

build=build-bench
cmake --preset bench >/dev/null
cmake --build "$build" -j "$(nproc)"
data="$build/data"
mkdir -p "$data"

if [ -n "$smoke" ]; then
  "$build/bench/make_bench_containers" "$data" 1 1000
  python3 bench/compare.py --bin "$build" --rounds 1 --startup-runs 5 "$data/objects-1.qzf" "$data/objects-1000.qzf"
  "$build/bench/reader_bench" --benchmark_min_time=0.01 >/dev/null
  "$build/bench/comparison_bench" --benchmark_min_time=0.01 >/dev/null
  /usr/bin/python3 bench/python_bench.py --bin "$build" --smoke >/dev/null
  /usr/bin/python3 bench/page_bench.py --bin "$build" --smoke "$data/objects-1000.qzf" >/dev/null
  echo "benchmark smoke run passed"
  exit 0
fi

for n in 1 1000 100000 1000000; do
  [ -f "$data/objects-$n.qzf" ] || "$build/bench/make_bench_containers" "$data" "$n"
done
# No two objects in a row alike in shape: nothing is read by shape there.
[ -f "$data/varied-100000.qzf" ] || "$build/bench/make_bench_containers" "$data" varied-100000
echo "$(date -u +%Y-%m-%d) $(uname -m), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)"
python3 bench/compare.py --bin "$build" --rounds "${ROUNDS:-7}" --markdown \
  "$data/objects-1.qzf" "$data/objects-1000.qzf" "$data/objects-100000.qzf" "$data/objects-1000000.qzf" \
  "$data/varied-100000.qzf"
echo
"$build/bench/reader_bench"
echo
"$build/bench/comparison_bench"
echo
/usr/bin/python3 bench/python_bench.py --bin "$build" --rounds "${ROUNDS:-7}"
echo
/usr/bin/python3 bench/page_bench.py --bin "$build" --rounds "${ROUNDS:-7}" examples/sample.qzf \
  "$data/objects-1000.qzf" "$data/objects-100000.qzf"
echo
"$build/bench/rewrite_bench" "$data/objects-1000000.qzf" "${ROUNDS:-7}"
