"""Makes doc/page.png, the README's picture of the sample's page at a
1,280 x 720 window, with the same headless Chromium the page tests use;
given the drop page that scripts/web.sh writes, doc/drop-page.png too, the
sample picked in it, at a phone's 390 x 844, and doc/drop-page-compare.png,
two versions of a harbour map compared in it, at 1,280 x 720.

    PYTHONPATH=build-python/python /usr/bin/python3 scripts/page_screenshot.py [DROP_PAGE.html]
"""

from __future__ import annotations

import os
import pathlib
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "python"))

from headless import chromium, viewport, wait_ready  # noqa: E402


def main() -> None:
    with tempfile.TemporaryDirectory() as scratch:
        page = pathlib.Path(scratch) / "sample.html"
        subprocess.run([sys.executable, "-m", "objtable", "--html", str(page), "examples/sample.qzf"], cwd=ROOT, check=True)
        with chromium() as driver:
            viewport(driver, 1280, 720)
            driver.get(page.as_uri())
            assert driver.execute_script("return document.body.dataset.ready") == "1"
            from selenium.webdriver.common.by import By
            from selenium.webdriver.support.ui import Select

            # Coloured by type, an object selected from its row.
            Select(driver.find_element(By.CSS_SELECTOR, ".colour-by select")).select_by_visible_text("Type")
            driver.find_element(By.CSS_SELECTOR, 'td[data-row="1"][data-field="name"]').click()
            driver.save_screenshot(str(ROOT / "doc" / "page.png"))
    print(os.path.relpath(ROOT / "doc" / "page.png"))
    if len(sys.argv) > 1:
        drop_page(pathlib.Path(sys.argv[1]).resolve())


def drop_page(page: pathlib.Path) -> None:
    from selenium.webdriver.common.by import By

    with chromium() as driver:
        viewport(driver, 390, 844)
        driver.get(page.as_uri())
        wait_ready(driver)
        driver.execute_script("document.body.dataset.ready = '0'")
        driver.find_element(By.ID, "objtable-pick").send_keys(str(ROOT / "examples" / "sample.qzf"))
        wait_ready(driver)
        driver.save_screenshot(str(ROOT / "doc" / "drop-page.png"))
    print(os.path.relpath(ROOT / "doc" / "drop-page.png"))
    compare_page(page)


def harbour(count: int) -> list[tuple[bytes, ...]]:
    """A made-up map of `count` objects in rows along a shore, four players."""
    kinds = [b"Pier", b"Warehouse", b"Crane", b"Boat", b"Tower", b"House"]
    return [(kinds[i * 7 % 6], b"%d" % (i % 40 * 5), b"%d" % (i // 40 * 6 + i % 3), b"%d" % (i * 45 % 360),
             b"%d" % (i % 4), b"Object %d" % i) for i in range(count)]


def compare_page(page: pathlib.Path) -> None:
    """Two versions of a map compared: a rename, three moves, two removals
    and two additions."""
    from containers import container_of
    from selenium.webdriver.common.by import By

    before = harbour(400)
    after = list(before)
    after[57] = (*after[57][:5], b"Harbour Master")
    for i, (dx, dy) in {120: (18, 9), 233: (-14, 11), 301: (9, -16)}.items():
        row = after[i]
        after[i] = (row[0], b"%d" % (int(row[1]) + dx), b"%d" % (int(row[2]) + dy), *row[3:])
    after.insert(200, (b"Lighthouse", b"102", b"66", b"0", b"0", b"North Light"))
    after.append((b"Boat", b"180", b"-8", b"90", b"2", b"Ferry"))
    del after[350], after[15]
    with tempfile.TemporaryDirectory() as scratch, chromium() as driver:
        paths = [pathlib.Path(scratch) / name for name in ("harbour.qzf", "harbour-v2.qzf")]
        for path, rows in zip(paths, (before, after)):
            path.write_bytes(container_of(rows))
        viewport(driver, 1280, 720)
        driver.get(page.as_uri())
        wait_ready(driver)
        driver.find_element(By.ID, "objtable-compare").click()
        driver.execute_script("document.body.dataset.ready = '0'")
        driver.find_element(By.ID, "objtable-pick").send_keys("\n".join(str(path) for path in paths))
        wait_ready(driver)
        section = driver.find_element(By.CSS_SELECTOR, "section.objtable-compare")
        section.find_element(By.CSS_SELECTOR, 'table.differences tr[data-kind="changed"][data-before="120"]').click()
        driver.execute_script("arguments[0].scrollIntoView()", section)
        driver.save_screenshot(str(ROOT / "doc" / "drop-page-compare.png"))
    print(os.path.relpath(ROOT / "doc" / "drop-page-compare.png"))


if __name__ == "__main__":
    main()
