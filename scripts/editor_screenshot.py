"""Makes doc/editor.png, the README's picture of the drop page's editor:
the sample picked in the page scripts/web.sh writes, at a 1,280 x 720
window, an object renamed and one duplicated, a row selected and its Name
open in the cell editor; the same headless Chromium the page tests use.

    /usr/bin/python3 scripts/editor_screenshot.py DROP_PAGE.html
"""

from __future__ import annotations

import os
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "python"))

from headless import chromium, viewport, wait_ready  # noqa: E402


def main(page: pathlib.Path) -> None:
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select

    target = ROOT / "doc" / "editor.png"
    with chromium() as driver:
        viewport(driver, 1280, 720)
        driver.get(page.as_uri())
        wait_ready(driver)
        driver.execute_script("document.body.dataset.ready = '0'")
        driver.find_element(By.ID, "objtable-pick").send_keys(str(ROOT / "examples" / "sample.qzf"))
        wait_ready(driver)
        Select(driver.find_element(By.CSS_SELECTOR, ".colour-by select")).select_by_visible_text("Type")
        cell = 'td[data-row="{}"][data-field="{}"]'
        driver.set_script_timeout(30)
        driver.execute_async_script("objtableView.change('sample.qzf', 0, 'name', 'North Gate').then(arguments[0])")
        driver.find_element(By.CSS_SELECTOR, cell.format(1, "type")).click()
        driver.find_element(By.CSS_SELECTOR, "button.objtable-duplicate").click()
        ActionChains(driver).double_click(driver.find_element(By.CSS_SELECTOR, cell.format(2, "name"))).perform()
        driver.find_element(By.CSS_SELECTOR, "input.cell-editor").send_keys(Keys.END, " II")
        driver.execute_script("scrollTo(0, document.querySelector('section.objtable-file').getBoundingClientRect().top + scrollY)")
        driver.save_screenshot(str(target))
    print(os.path.relpath(target))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    main(pathlib.Path(sys.argv[1]).resolve())
