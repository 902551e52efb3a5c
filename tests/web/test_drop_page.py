"""The drop page in headless Chromium, from file://: fixtures picked through
its file input (and one dropped), each read in the page's worker by the
WebAssembly module and checked against the native library's reading of the
same file (web/wasm/reading_json); the saved CSV and JSON lines hold the
values exactly; no console error, no request, nothing injected runs.

Run by scripts/web.sh with OBJTABLE_PAGE (the page) and OBJTABLE_READING_JSON
(the native reference program) set."""

from __future__ import annotations

import json
import os
import pathlib
import subprocess
import sys

import pytest
from selenium.webdriver.common.by import By

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "python"))
from containers import container, container_of, document, rows_of  # noqa: E402
from headless import chromium, console_problems, fresh_page, wait_ready  # noqa: E402
from page_checks import WINDOWS, cell, check_layout, drawn, rows_shown, selected  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import Select  # noqa: E402

PAGE = pathlib.Path(os.environ["OBJTABLE_PAGE"]).resolve()
READING_JSON = os.environ["OBJTABLE_READING_JSON"]
COLUMNS = ["Type", "PosX", "PosY", "Orientation", "Player", "Name"]

AWKWARD = [
    (b"Fort,ress", b"10", b"5", b"90", b"1", b'say "hi", then\nleave'),
    (b"Bad\xffbyte", b"9", b"-5", b"0", b"2", b"cut \xe2\x80"),
    (b"Script", b"100", b"0", b"180", b"10", b"&lt;/script&gt;&lt;script&gt;document.title='x'&lt;/script&gt;"),
    (b"Img", b"-20", b"20", b"270", b"2", b'"&gt;&lt;img src=x onerror=alert(1)&gt;'),
    (b"&lt;b&gt;raw", b"1", b"2", b"3", b"4", b"&lt;script&gt;window.injected=1&lt;/script&gt;"),
    (b"Drifter", b"north", b"7", b"45", b"1", b"Fish &amp; Salt &#x1F41F;"),
]
# 2,500 objects on a 50 x 50 grid, 30 types, 3 players.
CROWD = [(b"T%02d" % (i % 30), b"%d" % (i % 50), b"%d" % (i // 50), b"90", b"%d" % (i % 3), b"C%d" % i) for i in range(2500)]
TABLES = ["sample.qzf", "awkward \u00fc.qzf", "empty.qzf", "many.qzf"]
FAILURES = ["header.qzf", "cut.qzf", "document.qzf", "not-a-container.txt"]


@pytest.fixture(scope="module")
def folder(tmp_path_factory: pytest.TempPathFactory) -> pathlib.Path:
    folder = tmp_path_factory.mktemp("drop")
    (folder / "sample.qzf").write_bytes((ROOT / "examples" / "sample.qzf").read_bytes())
    (folder / TABLES[1]).write_bytes(container_of(AWKWARD))
    (folder / "empty.qzf").write_bytes(container_of([]))
    (folder / "many.qzf").write_bytes(container_of(rows_of(1001)))
    (folder / "header.qzf").write_bytes(container(document(AWKWARD), third_version=3))
    (folder / "cut.qzf").write_bytes(container_of(AWKWARD)[:-9])
    (folder / "document.qzf").write_bytes(container(document(AWKWARD[:1], tail=b"<Object><Type>x</Typo></Object>")))
    (folder / "not-a-container.txt").write_bytes(b"hello\n")
    (folder / "crowd.qzf").write_bytes(container_of(CROWD))
    # Values of some MiB: the worker hands them to its second reader in several pieces.
    (folder / "pieces.qzf").write_bytes(container_of(rows_of(100000) + AWKWARD))
    return folder


def native(folder: pathlib.Path, name: str) -> dict:
    """The native library's reading: outcome, message, raw rows (bytes)."""
    line = subprocess.run([READING_JSON, name], cwd=folder, capture_output=True, check=True, timeout=60).stdout
    reading = json.loads(line)
    values = reading["values"].encode("latin-1").split(b"\0")[:-1]
    reading["rows"] = [values[i : i + 6] for i in range(0, len(values), 6)]
    return reading


@pytest.fixture(scope="module")
def browser():
    with chromium() as driver:
        driver.get(PAGE.as_uri())
        wait_ready(driver)
        yield driver


@pytest.fixture
def page(browser):
    yield from fresh_page(browser)


def pick(driver, folder: pathlib.Path, names: list[str]) -> None:
    driver.execute_script("document.body.dataset.ready = '0'")
    driver.find_element(By.ID, "objtable-pick").send_keys("\n".join(str(folder / name) for name in names))
    wait_ready(driver)


def section(driver, name: str):
    (found,) = [node for node in driver.find_elements(By.CSS_SELECTOR, "section") if node.get_attribute("data-path") == name]
    return found


def shown_rows(node) -> list[list[str]]:
    return node.parent.execute_script(
        "return [...arguments[0].querySelectorAll('table.objects tbody tr')].map(tr => [...tr.cells].map(td => td.textContent))",
        node,
    )


def as_shown(driver, rows: list[list[bytes]]) -> list[list[str]]:
    """Raw values as the view shows them: UTF-8 with U+FFFD, then its decoding."""
    text = [[value.decode("utf-8", "replace") for value in row] for row in rows]
    return driver.execute_script("return arguments[0].map(row => row.map(ObjtableView.decode))", text)


def test_every_file_as_the_native_library_reads_it(page, folder):
    pick(page, folder, TABLES + FAILURES)
    kinds = [(node.get_attribute("class"), node.get_attribute("data-path")) for node in page.find_elements(By.CSS_SELECTOR, "section")]
    assert kinds == [("objtable-file", name) for name in TABLES] + [("objtable-failure", name) for name in FAILURES]
    for name in TABLES:
        reading = native(folder, name)
        assert reading["outcome"] == "Table"
        node = section(page, name)
        headers = [cell.get_attribute("textContent") for cell in node.find_elements(By.CSS_SELECTOR, "table.objects thead th")]
        assert headers == COLUMNS
        assert shown_rows(node) == as_shown(page, reading["rows"][:1000]), name
    assert len(shown_rows(section(page, "sample.qzf"))) == 4 and shown_rows(section(page, "empty.qzf")) == []
    outcomes = {}
    for name in FAILURES:
        reading = native(folder, name)
        outcomes[name] = reading["outcome"]
        reason = section(page, name).find_element(By.CSS_SELECTOR, ".reason").get_attribute("textContent")
        place = ""
        if reading["outcome"] == "DocumentError":
            assert reading["line"] >= 1 and reading["column"] >= 1, name
            place = f' (line {reading["line"]}, column {reading["column"]}'
            place += f', object {reading["object"]})' if reading["object"] >= 0 else ")"
        assert reason == reading["message"] + place, name
    # The document error's file also lists its check's findings under its name.
    findings = [item.get_attribute("textContent") for item in section(page, "document.qzf").find_elements(By.CSS_SELECTOR, ".findings li")]
    reading = native(folder, "document.qzf")
    assert findings[-1] == (
        f'line {reading["line"]}, column {reading["column"]}: error: an end tag that does not match its element'
        f' [document-error] (object {reading["object"]})'
    )
    count = section(page, "document.qzf").find_element(By.CSS_SELECTOR, ".finding-count").get_attribute("textContent")
    assert count == f"{len(findings)} finding" + ("" if len(findings) == 1 else "s")
    assert section(page, "sample.qzf").find_element(By.CSS_SELECTOR, ".finding-count").get_attribute("textContent") == "0 findings"
    assert outcomes == {"header.qzf": "ContainerRejected", "cut.qzf": "ContainerRejected",
                        "document.qzf": "DocumentError", "not-a-container.txt": "ContainerRejected"}
    assert "zlib 1.3.1" in page.find_element(By.ID, "objtable-status").text


def test_values_that_look_like_markup_stay_text(page, folder):
    pick(page, folder, [TABLES[1]])
    names = [row[5] for row in shown_rows(section(page, TABLES[1]))]
    assert "</script><script>document.title='x'</script>" in names and '"><img src=x onerror=alert(1)>' in names
    assert "<script>window.injected=1</script>" in names
    assert page.title.startswith("objtable ")
    assert page.execute_script("return window.injected === undefined && document.querySelectorAll('main img, main script').length === 0")


def saved(driver, name: str, button: str) -> str:
    """The text of the file a save button makes, caught as its blob is made."""
    driver.execute_script(
        "const made = URL.createObjectURL; window.savedBlob = null;"
        "URL.createObjectURL = (blob) => { window.savedBlob = blob; return made.call(URL, blob); };"
        "HTMLAnchorElement.prototype.click = function () {};"
    )
    section(driver, name).find_element(By.CSS_SELECTOR, f"button.{button}").click()
    return driver.execute_async_script("window.savedBlob.text().then(arguments[0])")


@pytest.mark.parametrize("name", [TABLES[1], "pieces.qzf"])
def test_tables_saved_as_csv_and_json_lines_hold_the_values_exactly(page, folder, name):
    pick(page, folder, [name])
    rows = [[value.decode("utf-8", "replace") for value in row] for row in native(folder, name)["rows"]]

    def field(value: str) -> str:
        return '"' + value.replace('"', '""') + '"' if any(c in value for c in ',"\r\n') else value

    csv_text = saved(page, name, "save-csv")
    assert csv_text == "".join(",".join(field(v) for v in row) + "\r\n" for row in [COLUMNS, *rows])
    lines = saved(page, name, "save-jsonl").splitlines()
    assert [json.loads(line) for line in lines] == [dict(zip(COLUMNS, row)) for row in rows]


def test_a_dropped_file_is_read_like_a_picked_one(page, folder):
    data = list((folder / "sample.qzf").read_bytes())
    page.execute_script(
        "document.body.dataset.ready = '0';"
        "const transfer = new DataTransfer();"
        "transfer.items.add(new File([new Uint8Array(arguments[0])], 'dropped.qzf'));"
        "document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));",
        data,
    )
    wait_ready(page)
    assert shown_rows(section(page, "dropped.qzf")) == as_shown(page, native(folder, "sample.qzf")["rows"])


def test_the_page_requests_nothing_and_allows_nothing_more(folder):
    with chromium() as driver:
        driver.get("about:blank")
        driver.get_log("performance")  # the browser's own start, before the page
        driver.get(PAGE.as_uri())
        wait_ready(driver)
        pick(driver, folder, ["sample.qzf", "header.qzf"])
        events = [json.loads(entry["message"])["message"] for entry in driver.get_log("performance")]
        requested = [event["params"]["request"]["url"] for event in events if event["method"] == "Network.requestWillBeSent"]
        # The page itself, and the worker's source made in the page.
        assert requested[0] == PAGE.as_uri() and all(url.startswith("blob:null/") for url in requested[1:]), requested
        assert not [event for event in events if event["method"].startswith("Network.webSocket")]
        policy = driver.execute_script("return document.querySelector('meta[http-equiv=Content-Security-Policy]').content")
        assert policy.startswith("default-src 'none'; ") and "unsafe-inline" not in policy and "'unsafe-eval'" not in policy
        assert console_problems(driver) == []


@pytest.mark.parametrize("width, height, beside", WINDOWS)
def test_the_map_across_the_window_and_the_table_beside_or_below(folder, width, height, beside):
    with chromium() as driver:
        driver.get(PAGE.as_uri())
        wait_ready(driver)
        pick(driver, folder, ["crowd.qzf"])
        other = [size for size in WINDOWS if size[0] != width][0]
        check_layout(driver, section(driver, "crowd.qzf"), *other)
        check_layout(driver, section(driver, "crowd.qzf"), width, height, beside)
        assert console_problems(driver) == []


def test_the_type_filter_colours_and_selection_on_map_and_table_alike(page, folder):
    pick(page, folder, ["crowd.qzf"])
    node = section(page, "crowd.qzf")
    assert drawn(page, "crowd.qzf") == {"objects": 2500, "arrows": False}
    Select(node.find_element(By.CSS_SELECTOR, ".colour-by select")).select_by_visible_text("Type")
    assert len(node.find_elements(By.CSS_SELECTOR, ".legend li")) == 30
    Select(node.find_element(By.CSS_SELECTOR, ".type-filter")).select_by_visible_text("T07")
    kept = list(range(7, 2500, 30))
    assert rows_shown(node) == kept and drawn(page, "crowd.qzf") == {"objects": len(kept), "arrows": True}
    cell(node, 37, "type").click()
    assert selected(node) == [37]
    table = node.find_element(By.CSS_SELECTOR, "table.objects")
    table.send_keys(Keys.ARROW_DOWN)
    table.send_keys(Keys.ARROW_DOWN)
    assert selected(node) == [97]
    node.find_element(By.CSS_SELECTOR, "input[type=search]").send_keys("C1\n")
    assert rows_shown(node) == [i for i in kept if str(i).startswith("1")]
    assert drawn(page, "crowd.qzf")["objects"] == len(rows_shown(node))
    assert selected(node) == []  # row 97 is filtered out: nothing selected
    assert cell(node, 127, "name").text == "C127" and cell(node, 127, "pos_x").text == "27"


# Keeps the page from starting its worker's second reader, as a browser
# without workers in workers would.
NO_SECOND_READER = """
const post = Worker.prototype.postMessage;
Worker.prototype.postMessage = function (message, ...rest) {
  if (!(message && message.task === "startSecondReader")) post.call(this, message, ...rest);
};
"""


def test_a_worker_without_its_second_reader_reads_and_makes_the_columns_alone(folder):
    with chromium() as driver:
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": NO_SECOND_READER})
        driver.get(PAGE.as_uri())
        wait_ready(driver)
        names = ["many.qzf", "pieces.qzf", "crowd.qzf"]
        pick(driver, folder, names + ["document.qzf"])
        for name in names:
            assert shown_rows(section(driver, name)) == as_shown(driver, native(folder, name)["rows"][:1000]), name
        reason = section(driver, "document.qzf").find_element(By.CSS_SELECTOR, ".reason").get_attribute("textContent")
        assert reason.startswith(native(folder, "document.qzf")["message"])
        rows = [[value.decode("utf-8", "replace") for value in row] for row in native(folder, "pieces.qzf")["rows"]]
        lines = saved(driver, "pieces.qzf", "save-jsonl").splitlines()
        assert [json.loads(line) for line in lines] == [dict(zip(COLUMNS, row)) for row in rows]
        # The map's types, made alone, as in a page with two workers.
        types = driver.execute_script("return [...document.querySelectorAll('select option')].map(o => o.textContent)")
        assert {"T00", "T29"} <= set(types)
        assert console_problems(driver) == []
