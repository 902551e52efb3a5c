"""Makes doc/page.png, the README's picture of the sample's page, with the
same headless Chromium the page tests use; given the drop page that
scripts/web.sh writes, doc/drop-page.png too, the sample picked in it.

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

from headless import chromium, wait_ready  # noqa: E402


def main() -> None:
    with tempfile.TemporaryDirectory() as scratch:
        page = pathlib.Path(scratch) / "sample.html"
        subprocess.run([sys.executable, "-m", "objtable", "--html", str(page), "examples/sample.qzf"], cwd=ROOT, check=True)
        with chromium(width=900, height=1000) as driver:
            driver.get(page.as_uri())
            assert driver.execute_script("return document.body.dataset.ready") == "1"
            # An object's values as hovering shows them.
            point = driver.execute_script("return objtableView.locate('examples/sample.qzf', 1)")
            from selenium.webdriver.common.actions.action_builder import ActionBuilder

            actions = ActionBuilder(driver)
            actions.pointer_action.move_to_location(int(point["x"]), int(point["y"]))
            actions.perform()
            driver.save_screenshot(str(ROOT / "doc" / "page.png"))
    print(os.path.relpath(ROOT / "doc" / "page.png"))
    if len(sys.argv) > 1:
        drop_page(pathlib.Path(sys.argv[1]).resolve())


def drop_page(page: pathlib.Path) -> None:
    from selenium.webdriver.common.by import By

    with chromium(width=1000, height=1100) as driver:
        driver.get(page.as_uri())
        wait_ready(driver)
        driver.execute_script("document.body.dataset.ready = '0'")
        driver.find_element(By.ID, "objtable-pick").send_keys(str(ROOT / "examples" / "sample.qzf"))
        wait_ready(driver)
        driver.save_screenshot(str(ROOT / "doc" / "drop-page.png"))
    print(os.path.relpath(ROOT / "doc" / "drop-page.png"))


if __name__ == "__main__":
    main()
