"""Benchmark of the HTML page (python3 -m objtable --html) in headless
Chromium: for each container, the page's size (and bytes per object), the
command's wall time writing it, and in the browser the time from navigation
start until the page is ready (body's data-ready set once the map is drawn
and the first rows shown: the end of the page's own scripts), and its first
contentful paint. Medians over fresh loads of the page in one browser, the
files' loads interleaved round by round.

Target (not asserted): a 100,000-object page ready within 3 s and at most
about 100 bytes per object.

    python3 bench/page_bench.py --bin build-bench [--rounds 7] [--smoke] FILE...

The build must hold the module (-DOBJTABLE_PYTHON=ON); bench/run.sh makes it.
"""

from __future__ import annotations

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

PYTHON = "/usr/bin/python3"  # Debian's, which the module is built for
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "python"))

from headless import chromium  # noqa: E402

# The first contentful paint may come after the load event: wait for it.
TIMES = """
const done = arguments[arguments.length - 1];
const navigation = performance.getEntriesByType("navigation")[0];
const rows = document.querySelectorAll("table.objects tbody tr").length;
new PerformanceObserver((list, observer) => {
  const paint = list.getEntriesByName("first-contentful-paint")[0];
  if (!paint) return;
  observer.disconnect();
  done([document.body.dataset.ready, navigation.domContentLoadedEventStart, paint.startTime, rows]);
}).observe({type: "paint", buffered: true});
"""


def write_page(env: dict[str, str], container: str, target: str) -> float:
    start = time.perf_counter()
    subprocess.run([PYTHON, "-m", "objtable", "--html", target, container], env=env, check=True)
    return time.perf_counter() - start


def objects_in(env: dict[str, str], container: str) -> int:
    code = "import sys, objtable; print(len(objtable.read(sys.argv[1])))"
    return int(subprocess.run([PYTHON, "-c", code, container], env=env, check=True, capture_output=True).stdout)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", required=True, help="the build tree holding the module")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--smoke", action="store_true", help="one round, no claims")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    rounds = 1 if args.smoke else args.rounds
    env = {**os.environ, "PYTHONPATH": os.path.join(os.path.abspath(args.bin), "python")}
    scratch = tempfile.mkdtemp(prefix="objtable-page-bench-")
    pages, writes, counts = {}, {}, {}
    for container in args.files:
        page = os.path.join(scratch, os.path.basename(container) + ".html")
        writes[container] = [write_page(env, container, page) for _ in range(rounds)]
        pages[container] = page
        counts[container] = objects_in(env, container)
    ready: dict[str, list[float]] = {c: [] for c in args.files}
    painted: dict[str, list[float]] = {c: [] for c in args.files}
    with chromium() as driver:
        driver.set_script_timeout(60)
        driver.get("about:blank")
        for _ in range(rounds):
            for container in args.files:
                driver.get("about:blank")
                driver.get("file://" + pages[container])  # returns after the load event
                state, ready_at, paint_at, rows = driver.execute_async_script(TIMES)
                assert state == "1" and rows == min(1000, counts[container]), (state, rows)
                ready[container].append(ready_at)
                painted[container].append(paint_at)
    print("| file | objects | page (bytes) | bytes per object | write (ms) | ready (ms) | first paint (ms) |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for container in args.files:
        size = os.path.getsize(pages[container])
        objects = counts[container]
        per_object = f"{size / objects:.1f}" if objects else ""
        paint = f"{statistics.median(painted[container]):.0f}"
        print(
            f"| {os.path.basename(container)} | {objects} | {size} | {per_object} | "
            f"{statistics.median(writes[container]) * 1000:.0f} | {statistics.median(ready[container]):.0f} | {paint} |"
        )
    for container in args.files:
        os.unlink(pages[container])
    os.rmdir(scratch)


if __name__ == "__main__":
    main()
