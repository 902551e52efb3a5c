"""The drop page against the native tool, side by side in one run:
reading one container in headless Chromium (picked through the file input,
to the table drawn: the page's own performance marks) and the tool reading
it with its output discarded, alternated round by round; the worker's own
reading, from the file's bytes to the view's columns in hand, against the
tool too; the page's own load, from navigation to ready; and the check's
findings, which the worker sends after the table, from the pick to their
being shown.

    python3 bench/web_bench.py PAGE TOOL FILE [ROUNDS]    (default 5)
"""

from __future__ import annotations

import pathlib
import statistics
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tests" / "python"))
from headless import chromium, wait_ready  # noqa: E402

# The page's marks in order; the steps between them are reported.
Marks = ["objtable-read-start", "objtable-file-read", "objtable-file-shown", "objtable-read-done"]
Steps = ["to the reading back from the worker", "view: file added", "to the next frame"]
# The worker's own steps, in the detail of the file-read mark.
WorkerSteps = [("open", "worker: the file's bytes"), ("read", "worker: WebAssembly reading"),
               ("columns", "worker: the columns awaited after it")]
DETAIL = "const m = performance.getEntriesByName(arguments[0]); return m[m.length - 1].detail;"
MARK = "const m = performance.getEntriesByName(arguments[0]); return m.length ? m[m.length - 1].startTime : null;"


def main(page: str, tool: str, file: str, rounds: int) -> None:
    target = pathlib.Path(file).resolve()
    tool_ms, page_ms, load_ms, ratios, rows, steps, blocked, checked = [], [], [], [], [], [], [], []
    worker_ms, worker_ratios = [], []
    with chromium() as driver:
        for _ in range(rounds + 1):  # the first round warms both up and is not counted
            start = time.perf_counter()
            subprocess.run([tool, str(target)], stdout=subprocess.DEVNULL, check=False, timeout=600)
            native = (time.perf_counter() - start) * 1000
            driver.get(pathlib.Path(page).resolve().as_uri())
            wait_ready(driver, poll_ms=5, timeout=600)
            load = driver.execute_script(MARK, "objtable-ready")
            driver.execute_script(
                "document.body.dataset.ready = '0'; window.longest = 0;"
                "new PerformanceObserver((list) => list.getEntries().forEach((e) => {"
                "  window.longest = Math.max(window.longest, e.duration); })).observe({ entryTypes: ['longtask'] });"
            )
            driver.find_element("id", "objtable-pick").send_keys(str(target))
            wait_ready(driver, poll_ms=5, timeout=600)
            read = driver.execute_script(MARK, "objtable-read-done") - driver.execute_script(MARK, "objtable-read-start")
            shown = driver.execute_script("return document.querySelectorAll('table.objects tbody tr').length")
            marks = [driver.execute_script(MARK, name) for name in Marks]
            blocked.append(driver.execute_script("return window.longest"))
            detail = driver.execute_script(DETAIL, "objtable-file-read")
            steps.append([b - a for a, b in zip(marks, marks[1:])] + [detail[key] for key, _ in WorkerSteps])
            check = driver.execute_script(DETAIL, "objtable-file-checked")["check"]
            checked.append((driver.execute_script(MARK, "objtable-file-checked") - marks[0], check))
            if _ == 0:
                steps.clear()
                blocked.clear()
                checked.clear()
                continue
            tool_ms.append(native)
            page_ms.append(read)
            load_ms.append(load)
            ratios.append(read / native)
            worker_ms.append(detail["read"] + detail["columns"])
            worker_ratios.append(worker_ms[-1] / native)
            rows.append(shown)
        errors = [entry for entry in driver.get_log("browser") if entry["level"] != "INFO"]
    print(f"file: {target.name}, {rounds} rounds after one warm-up; table rows drawn: {rows[0]}")
    print("| what | median (ms) | min | max |")
    print("|---|---:|---:|---:|")
    for name, values in [("tool, whole process", tool_ms), ("page, pick to table drawn", page_ms),
                         ("page, load to ready", load_ms)]:
        print(f"| {name} | {statistics.median(values):.0f} | {min(values):.0f} | {max(values):.0f} |")
    for i, name in enumerate(Steps + [name for _, name in WorkerSteps]):
        values = [step[i] for step in steps]
        print(f"| page step: {name} | {statistics.median(values):.0f} | {min(values):.0f} | {max(values):.0f} |")
    for i, name in enumerate(["page: pick to findings shown", "page step: worker: the check (after the table)"]):
        values = [pair[i] for pair in checked]
        print(f"| {name} | {statistics.median(values):.0f} | {min(values):.0f} | {max(values):.0f} |")
    print(f"| page: longest main-thread task while reading | {statistics.median(blocked):.0f} | {min(blocked):.0f} | {max(blocked):.0f} |")
    print(f"| worker: the file's bytes to the view's columns | {statistics.median(worker_ms):.0f} | {min(worker_ms):.0f} | {max(worker_ms):.0f} |")
    print(f"| page / tool, pair by pair | {statistics.median(ratios):.2f} | {min(ratios):.2f} | {max(ratios):.2f} |")
    print(f"| worker's reading / tool, pair by pair | {statistics.median(worker_ratios):.2f} | {min(worker_ratios):.2f} | {max(worker_ratios):.2f} |")
    if errors:
        print("console:", errors)


if __name__ == "__main__":
    if len(sys.argv) not in (4, 5):
        raise SystemExit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]) if len(sys.argv) == 5 else 5)
