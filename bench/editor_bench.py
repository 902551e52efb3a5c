"""The drop page's editor on one container in headless Chromium: a cell
edit (the page's change, as the cell editor makes it) and a drag of the
selected marker, each from the change to the next frame drawn after it;
then "Save map" (the worker's rewrite, to the bytes back in the page)
against the native writer's rewriteBytes of the same changes
(web/wasm/rewrite_native), alternated save by save; each round changes the
file the last one saved.

    python3 bench/editor_bench.py PAGE REWRITE_NATIVE FILE [ROUNDS]    (default 5)
"""

from __future__ import annotations

import json
import pathlib
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tests" / "python"))
from headless import chromium, wait_ready  # noqa: E402
from selenium.webdriver.common.actions.action_builder import ActionBuilder  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402

# A change through the contract's call, to the frame after it.
EDIT = """
const [path, row, text, done] = arguments;
const started = performance.now();
objtableView.change(path, row, 'name', text).then((reason) =>
  requestAnimationFrame(() => done([reason, performance.now() - started])));
"""
# From the pointer's release to the frame after the change it makes.
WATCH_DRAG = """
const section = document.querySelector('section.objtable-file');
window.dragTime = null;
addEventListener('pointerup', () => {
  const released = performance.now();
  new MutationObserver((_, observer) => {
    observer.disconnect();
    requestAnimationFrame(() => { window.dragTime = performance.now() - released; });
  }).observe(section, { attributes: true, attributeFilter: ['data-unsaved'] });
}, { capture: true, once: true });
"""
SAVE = """
const [path, done] = arguments;
const started = performance.now();
objtableView.save(path).then((bytes) => {
  const m = performance.getEntriesByName('objtable-save-written');
  const written = m[m.length - 1];
  done([written.startTime - started, written.detail.rewrite, performance.now() - started, bytes.length]);
});
"""


def drag(driver, path: str, row: int, dx: int) -> float:
    driver.execute_script(WATCH_DRAG)
    at = driver.execute_script("return objtableView.locate(arguments[0], arguments[1])", path, row)
    x, y = round(at["x"]), round(at["y"])
    actions = ActionBuilder(driver)
    actions.pointer_action.move_to_location(x, y).pointer_down().move_to_location(x + dx, y - 10).pointer_up()
    actions.perform()
    driver.set_script_timeout(600)
    driver.execute_async_script(
        "const done = arguments[0]; (function poll() { window.dragTime !== null ? done() : setTimeout(poll, 5); })();")
    return driver.execute_script("return window.dragTime")


def main(page: str, rewrite: str, file: str, rounds: int) -> None:
    target = pathlib.Path(file).resolve()
    name = target.name
    opens, edits, drags, saves, natives, ratios = [], [], [], [], [], []
    with tempfile.TemporaryDirectory() as folder, chromium() as driver:
        source = target
        driver.get(pathlib.Path(page).resolve().as_uri())
        wait_ready(driver, timeout=600)
        driver.execute_script("document.body.dataset.ready = '0'")
        driver.find_element("id", "objtable-pick").send_keys(str(target))
        wait_ready(driver, timeout=600)
        driver.set_script_timeout(600)
        node = driver.find_element(By.CSS_SELECTOR, "section.objtable-file")
        for round_ in range(rounds):
            # The first change to a file opens the writer's source (after a
            # save, the saved file's): timed alone.
            reason, took = driver.execute_async_script(EDIT, name, 10, f"Opened {round_}")
            assert reason is None, reason
            opens.append(took)
            reason, took = driver.execute_async_script(EDIT, name, 10, f"Edited {round_}")
            assert reason is None, reason
            edits.append(took)
            node.find_element(By.CSS_SELECTOR, 'td[data-row="20"][data-field="type"]').click()
            drags.append(drag(driver, name, 20, 30 + round_))
            moved = [node.find_element(By.CSS_SELECTOR, f'td[data-row="20"][data-field="{field}"]').text
                     for field in ("pos_x", "pos_y")]
            # The same changes to the source the page's file came from.
            changes = ["set", "10", "5", f"Edited {round_}".encode().hex(), "set", "20", "1", moved[0].encode().hex(),
                       "set", "20", "2", moved[1].encode().hex()]
            out = pathlib.Path(folder) / f"native-{round_}.qzf"
            native = json.loads(subprocess.run([rewrite, str(source), str(out), *changes], capture_output=True,
                                               check=True, timeout=600).stdout)["ms"]
            written, rewrite_ms, whole, size = driver.execute_async_script(SAVE, name)
            natives.append(native)
            saves.append((written, rewrite_ms, whole))
            ratios.append(written / native)
            assert size == out.stat().st_size, (size, out.stat().st_size)
            source = out  # the page's saved file, which the next round changes
        errors = [entry for entry in driver.get_log("browser") if entry["level"] != "INFO"]
    print(f"file: {target.name}, {rounds} rounds")
    print("| what | median (ms) | min | max |")
    print("|---|---:|---:|---:|")
    rows = [("first cell edit of a file (opens the writer's source)", opens),
            ("cell edit, change to frame drawn", edits), ("drag, release to frame drawn", drags),
            ("Save map, to the bytes in the page", [s[0] for s in saves]),
            ("Save map: the worker's rewrite", [s[1] for s in saves]),
            ("Save map, with the saved file read back and shown", [s[2] for s in saves]),
            ("native rewriteBytes, same changes", natives)]
    for label, values in rows:
        print(f"| {label} | {statistics.median(values):.0f} | {min(values):.0f} | {max(values):.0f} |")
    print(f"| Save / native rewriteBytes, pair by pair | {statistics.median(ratios):.2f} | {min(ratios):.2f} | {max(ratios):.2f} |")
    if errors:
        print("console:", errors)


if __name__ == "__main__":
    if len(sys.argv) not in (4, 5):
        raise SystemExit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]) if len(sys.argv) == 5 else 5)
