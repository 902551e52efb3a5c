"""Makes doc/page.png, the README's picture of the sample's page at a
1,280 x 720 window, with the same headless Chromium the page tests use;
given the drop page that scripts/web.sh writes, doc/drop-page.png too, the
sample picked in it, at a phone's 390 x 844.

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


if __name__ == "__main__":
    main()
