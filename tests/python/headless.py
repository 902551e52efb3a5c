"""Debian's Chromium, headless, driven by selenium: for the page tests, the
page benchmark and the README's screenshot. Nothing reaches the network: no
first-run, sync, component or background traffic, and a fresh profile."""

from __future__ import annotations

import contextlib
import shutil
import tempfile
from typing import Iterator

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

FLAGS = (
    "--headless",
    "--no-sandbox",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
)


@contextlib.contextmanager
def chromium(width: int = 1100, height: int = 1000) -> Iterator[webdriver.Chrome]:
    """A headless Chromium whose browser console and DevTools network events
    can be read (driver.get_log("browser"), driver.get_log("performance"))."""
    profile = tempfile.mkdtemp(prefix="objtable-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in FLAGS:
        options.add_argument(flag)
    options.add_argument(f"--user-data-dir={profile}")
    options.add_argument(f"--window-size={width},{height}")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
    driver = webdriver.Chrome(service=service, options=options)
    try:
        yield driver
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def wait_ready(driver: webdriver.Chrome, poll_ms: int = 10, timeout: float = 60) -> None:
    """Waits until the page says everything given is drawn (body's data-ready "1")."""
    driver.set_script_timeout(timeout)
    driver.execute_async_script(
        "const poll = arguments[0], done = arguments[arguments.length - 1];"
        "(function check() { document.body.dataset.ready === '1' ? done() : setTimeout(check, poll); })();",
        poll_ms,
    )


def console_problems(driver: webdriver.Chrome) -> list[dict]:
    """The browser console's messages above INFO since it was last read."""
    return [entry for entry in driver.get_log("browser") if entry["level"] != "INFO"]


def fresh_page(driver: webdriver.Chrome) -> Iterator[webdriver.Chrome]:
    """The loaded page for one test, reloaded in case an earlier test changed
    it; whatever the test did, nothing may have reached the console."""
    driver.refresh()
    wait_ready(driver)
    yield driver
    assert console_problems(driver) == []


def viewport(driver: webdriver.Chrome, width: int, height: int) -> None:
    """The page's window exactly width x height CSS pixels at one device pixel
    a pixel (a headless window's own size includes its frame)."""
    driver.execute_cdp_cmd(
        "Emulation.setDeviceMetricsOverride", {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False}
    )
