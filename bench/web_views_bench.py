"""The drop page's views beside the table, in headless Chromium. The
comparison of two maps against the Python command's (`--compare`, the same
library natively), side by side in one run: a copy of FILE with 100 objects
changed is made with the module's writer (`objtable.edit`: 25 renamed, 25
moved, 25 removed, 25 copies inserted, spread over the map), then each
round the command compares the two with its output discarded, and the page
compares them (both picked with "Compare", to the comparison drawn: the
page's own marks). Then the document view of FILE: from "Show document"
to its first lines drawn, and from the last object selected (End in the
table) to its lines drawn.

    PYTHONPATH=build-python/python python3 bench/web_views_bench.py PAGE FILE [ROUNDS]    (default 3)
"""

from __future__ import annotations

import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tests" / "python"))
import objtable  # noqa: E402
from headless import chromium, wait_ready  # noqa: E402

CHANGES = 100
MARK = "const m = performance.getEntriesByName(arguments[0]); return m.length ? m[m.length - 1].startTime : null;"
DETAIL = "const m = performance.getEntriesByName('objtable-compare-answered'); return m[m.length - 1].detail;"
WorkerSteps = [("open", "worker: the later file's bytes"), ("compare", "worker: both read and compared (WebAssembly)"),
               ("later", "worker: the later file read (within the above)"),
               ("earlier", "worker: the earlier file's reading back from the second reader (within the above)"),
               ("columns", "worker: the later file's columns, the earlier file's rows named")]


def changed_copy(source: pathlib.Path, target: pathlib.Path) -> None:
    """`source` with CHANGES objects changed, a quarter of each kind, the
    indices spread evenly (from the end, so that each is the source's)."""
    count = len(objtable.read(source))
    change = objtable.edit(source)
    step = count // CHANGES
    for k in reversed(range(CHANGES)):
        index = k * step + step // 2
        kind = k % 4
        if kind == 0:
            change.set(index, name=f"Renamed {k}")
        elif kind == 1:
            change.set(index, pos_x=12345.5 + k)
        elif kind == 2:
            change.remove(index)
        else:
            change.insert(index, like=index, name=f"Copy {k}")
    change.save(target)


def main(page: str, file: str, rounds: int) -> None:
    source = pathlib.Path(file).resolve()
    with tempfile.TemporaryDirectory() as scratch:
        later = pathlib.Path(scratch) / f"{source.stem}-changed.qzf"
        changed_copy(source, later)
        command_ms, page_ms, answered_ms, drawn_ms, steps, ratios = [], [], [], [], [], []
        with chromium() as driver:
            for round_ in range(rounds + 1):  # the first round warms both up and is not counted
                start = time.perf_counter()
                subprocess.run([sys.executable, "-m", "objtable", "--compare", str(source), str(later)],
                               stdout=subprocess.DEVNULL, check=False, timeout=600)
                native = (time.perf_counter() - start) * 1000
                driver.get(pathlib.Path(page).resolve().as_uri())
                wait_ready(driver, poll_ms=5, timeout=600)
                driver.find_element("id", "objtable-compare").click()
                driver.execute_script("document.body.dataset.ready = '0'")
                driver.find_element("id", "objtable-pick").send_keys(f"{source}\n{later}")
                wait_ready(driver, poll_ms=5, timeout=600)
                begin, answered, shown = (driver.execute_script(MARK, name) for name in
                                          ("objtable-compare-start", "objtable-compare-answered", "objtable-compare-shown"))
                rows = driver.execute_script("return document.querySelectorAll('table.differences tbody tr').length")
                detail = driver.execute_script(DETAIL)
                if round_ == 0:
                    continue
                command_ms.append(native)
                page_ms.append(shown - begin)
                answered_ms.append(answered - begin)
                drawn_ms.append(shown - answered)
                steps.append([detail.get(key) for key, _ in WorkerSteps])  # None: a step this page does not time
                ratios.append((shown - begin) / native)
            errors = [entry for entry in driver.get_log("browser") if entry["level"] != "INFO"]
    print(f"file: {source.name} against a copy with {CHANGES} objects changed, {rounds} rounds after one warm-up;"
          f" differences shown: {rows}")
    print("| what | median (ms) | min | max |")
    print("|---|---:|---:|---:|")
    table = [("command `--compare`, whole process", command_ms), ("page, pick to comparison drawn", page_ms),
             ("page step: to the worker's answer", answered_ms), ("page step: the comparison's view made", drawn_ms)]
    table += [(f"page step: {name}", [step[i] for step in steps]) for i, (_, name) in enumerate(WorkerSteps)
              if steps[0][i] is not None]
    for name, values in table:
        print(f"| {name} | {statistics.median(values):.0f} | {min(values):.0f} | {max(values):.0f} |")
    print(f"| page / command, pair by pair | {statistics.median(ratios):.2f} | {min(ratios):.2f} | {max(ratios):.2f} |")
    if errors:
        print("console:", errors)
    document_view(page, source, rounds)


# Polls until the document view has drawn, the selected lines among its
# lines when `selected`; resolves to the time it took.
SHOWN = """
const [section, selected, start, done] = arguments;
(function check() {
  const view = section.querySelector('.objtable-document');
  if (view.dataset.state === 'shown' && (!selected || view.querySelector('.line.selected'))) done(performance.now() - start);
  else setTimeout(check, 2);
})();
"""


def document_view(page: str, source: pathlib.Path, rounds: int) -> None:
    opened, selected = [], []
    with chromium() as driver:
        for round_ in range(rounds + 1):
            driver.get(pathlib.Path(page).resolve().as_uri())
            wait_ready(driver, poll_ms=5, timeout=600)
            driver.execute_script("document.body.dataset.ready = '0'")
            driver.find_element("id", "objtable-pick").send_keys(str(source))
            wait_ready(driver, poll_ms=5, timeout=600)
            driver.set_script_timeout(600)
            section = driver.find_element("css selector", "section.objtable-file")
            start = driver.execute_script("arguments[0].querySelector('button.objtable-show-document').click();"
                                          " return performance.now()", section)
            took = driver.execute_async_script(SHOWN, section, False, start)
            start = driver.execute_script(
                "arguments[0].querySelector('table.objects').dispatchEvent(new KeyboardEvent('keydown', { key: 'End' }));"
                " return performance.now()", section)
            moved = driver.execute_async_script(SHOWN, section, True, start)
            if round_ > 0:
                opened.append(took)
                selected.append(moved)
    print(f"\nthe document view of {source.name}, {rounds} rounds after one warm-up")
    print("| what | median (ms) | min | max |")
    print("|---|---:|---:|---:|")
    for name, values in [("Show document to its first lines drawn", opened),
                         ("the last object selected to its lines drawn", selected)]:
        print(f"| {name} | {statistics.median(values):.0f} | {min(values):.0f} | {max(values):.0f} |")


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        raise SystemExit(__doc__)
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) == 4 else 3)
