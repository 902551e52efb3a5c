"""The drop page's comparison and document view in headless Chromium, from
file://: the comparison's cases (tests/comparison/cases.txt, which the
library's, the module's and the command's tests read too) give the same
differences in the page's table; a difference selected in the table is the
object selected on the map, and the other way round; the document view
shows the selected object's element and the check's findings at their
lines, with only the lines in view made. No console message above INFO.

Run by scripts/web.sh with OBJTABLE_PAGE (the page) set."""

from __future__ import annotations

import json
import os
import pathlib
import sys

import pytest
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "python"))
from containers import DECLARATION, comparison_cases, container, container_of, document  # noqa: E402
from headless import chromium, console_problems, fresh_page, wait_ready  # noqa: E402
from layouts import element_lines, pretty  # noqa: E402
from page_checks import cell  # noqa: E402

PAGE = pathlib.Path(os.environ["OBJTABLE_PAGE"]).resolve()
CASES = comparison_cases()
CROWD = [(b"T%02d" % (i % 30), b"%d" % (i % 50), b"%d" % (i // 50), b"90", b"%d" % (i % 3), b"C%d" % i) for i in range(2500)]


@pytest.fixture(scope="module")
def folder(tmp_path_factory: pytest.TempPathFactory) -> pathlib.Path:
    folder = tmp_path_factory.mktemp("compare")
    for name, before, after, _ in CASES:
        (folder / f"{name}-before.qzf").write_bytes(container_of(before))
        (folder / f"{name}-after.qzf").write_bytes(container_of(after))
    (folder / "crowd.qzf").write_bytes(container_of(CROWD))
    moved = list(CROWD)
    moved[1234] = (b"T04", b"20", b"40", b"90", b"1", b"C1234")
    del moved[100]
    (folder / "crowd-later.qzf").write_bytes(container_of(moved))
    (folder / "pretty.qzf").write_bytes(container(pretty(CROWD[:40], {7: b"Fish&nbsp;Salt"})))
    (folder / "broken.qzf").write_bytes(container(document(CROWD[:3], tail=b"\n<Object><Type>x</Typo></Object>")))
    return folder


@pytest.fixture(scope="module")
def browser():
    with chromium(1280, 900) as driver:
        driver.get(PAGE.as_uri())
        wait_ready(driver)
        yield driver


@pytest.fixture
def page(browser):
    yield from fresh_page(browser)


def pick(driver, element, paths: list[pathlib.Path]) -> None:
    driver.execute_script("document.body.dataset.ready = '0'")
    element.send_keys("\n".join(str(path) for path in paths))
    wait_ready(driver)


def compare_two(driver, folder: pathlib.Path, before: str, after: str):
    driver.find_element(By.ID, "objtable-compare").click()
    pick(driver, driver.find_element(By.ID, "objtable-pick"), [folder / before, folder / after])
    (section,) = driver.find_elements(By.CSS_SELECTOR, "section.objtable-compare")
    return section


def differences(section) -> list[tuple]:
    """Each row of the section's table.differences: kind, before, after and
    the changed fields (field, old, new) as shown."""
    return [tuple(row) for row in section.parent.execute_script(
        "return [...arguments[0].querySelectorAll('table.differences tbody tr')].map(tr => [tr.dataset.kind,"
        " tr.dataset.before, tr.dataset.after, [...tr.querySelectorAll('.change')].map(c =>"
        " [c.dataset.field, c.querySelector('.old').textContent, c.querySelector('.new').textContent])])",
        section,
    )]


def expected(driver, lines: list[str]) -> list[tuple]:
    """The case's lines (kind|before|after|field|old|new) as the page's rows,
    one per object, the values decoded as the view shows them."""
    rows: list[tuple] = []
    for line in lines:
        kind, before, after, field, old, new = line.split("|")
        if not rows or rows[-1][:3] != (kind, before, after) or kind != "changed":
            rows.append((kind, before, after, []))
        if field:
            rows[-1][3].append([field, *driver.execute_script("return arguments[0].map(ObjtableView.decode)", [old, new])])
    return rows


@pytest.mark.parametrize("case", CASES, ids=[case[0] for case in CASES])
def test_the_comparisons_cases_give_the_librarys_differences(page, folder, case):
    name, before, after, lines = case
    section = compare_two(page, folder, f"{name}-before.qzf", f"{name}-after.qzf")
    assert (section.get_attribute("data-before-path"), section.get_attribute("data-after-path")) == (
        f"{name}-before.qzf", f"{name}-after.qzf")
    assert differences(section) == expected(page, lines)
    summary = section.find_element(By.CSS_SELECTOR, ".compare-summary").text
    assert summary.startswith("The two maps hold the same objects") == (lines == [])
    # Compared, not read: no file's own section.
    assert page.find_elements(By.CSS_SELECTOR, "section.objtable-file") == []


def pinned(section) -> int:
    return section.parent.execute_script("return arguments[0].objtableMap.pinned", section)


def selected_difference(section) -> list[tuple[str, str, str]]:
    return [tuple(r) for r in section.parent.execute_script(
        "return [...arguments[0].querySelectorAll('table.differences tr.selected')].map(tr => [tr.dataset.kind, tr.dataset.before, tr.dataset.after])",
        section)]


# How many of 30 points along the segment from world point a to b, away
# from its ends, the map painted in the changes' orange (#ff7f0e).
MOVE_PIXELS = """
const [section, a, b] = arguments, map = section.objtableMap, ratio = map.ratio;
const width = map.canvas.width, pixels = map.canvas.getContext('2d').getImageData(0, 0, width, map.canvas.height).data;
let orange = 0;
for (let k = 3; k < 27; k++) {
  const t = k / 30, x = map.screenX(a[0] + t * (b[0] - a[0])), y = map.screenY(a[1] + t * (b[1] - a[1]));
  const at = 4 * (Math.round(y * ratio) * width + Math.round(x * ratio));
  if (pixels[at] > 200 && pixels[at + 1] > 80 && pixels[at + 1] < 170 && pixels[at + 2] < 80) orange++;
}
return orange;
"""


def test_compare_with_a_later_file_and_select_differences_on_map_and_table(page, folder):
    pick(page, page.find_element(By.ID, "objtable-pick"), [folder / "crowd.qzf"])
    file_section = page.find_element(By.CSS_SELECTOR, "section.objtable-file")
    pick(page, file_section.find_element(By.CSS_SELECTOR, "input.objtable-compare-pick"), [folder / "crowd-later.qzf"])
    (section,) = page.find_elements(By.CSS_SELECTOR, "section.objtable-compare")
    assert section.get_attribute("data-before-path") == "crowd.qzf"
    # Object 1234 is 1233 after the removal of 100 before it, and moved.
    assert differences(section) == [("removed", "100", "", []),
                                    ("changed", "1234", "1233", [["pos_x", "34", "20"], ["pos_y", "24", "40"]])]
    # The move drawn: a line in the changes' colour from the old position
    # (34, 24) to the new (20, 40).
    assert page.execute_script(MOVE_PIXELS, section, [34, 24], [20, 40]) >= 5
    # A difference chosen in the table is the object selected on the map:
    # the removed one is drawn after the later file's 2,499 objects.
    section.find_element(By.CSS_SELECTOR, 'table.differences tr[data-kind="removed"]').click()
    assert pinned(section) == 2499 and selected_difference(section) == [("removed", "100", "")]
    table = section.find_element(By.CSS_SELECTOR, "table.differences")
    table.send_keys("\ue015")  # arrow down
    assert pinned(section) == 1233 and selected_difference(section) == [("changed", "1234", "1233")]
    # A click on the removed object's marker selects its difference.
    where = page.execute_script(
        "const map = arguments[0].objtableMap; map.canvas.scrollIntoView({ block: 'center' });"
        "const box = map.canvas.getBoundingClientRect();"
        "return [box.left + map.screenX(map.data.x[2499]), box.top + map.screenY(map.data.y[2499]), box.left, box.top];", section)
    canvas = section.find_element(By.CSS_SELECTOR, ".map canvas")
    size = canvas.size
    ActionChains(page).move_to_element_with_offset(canvas, where[0] - where[2] - size["width"] / 2,
                                                   where[1] - where[3] - size["height"] / 2).click().perform()
    assert pinned(section) == 2499 and selected_difference(section) == [("removed", "100", "")]
    assert section.find_element(By.CSS_SELECTOR, "table.differences tr.selected .name").text == "C100"


# The earlier file is read by the second reader, the later one by the first.
@pytest.mark.parametrize("before, after", [("crowd.qzf", "broken.qzf"), ("broken.qzf", "crowd.qzf")])
def test_a_file_that_does_not_read_is_named_and_nothing_compared(page, folder, before, after):
    section = compare_two(page, folder, before, after)
    message = section.find_element(By.CSS_SELECTOR, ".message").text
    assert message.startswith("Could not compare: broken.qzf: document error at byte ")
    assert section.find_elements(By.CSS_SELECTOR, "table.differences") == []


def document_lines(section) -> dict[int, dict]:
    """The lines the document view made: number: {text, classes}."""
    made = section.parent.execute_script(
        "return [...arguments[0].querySelectorAll('.document-lines .line')].map(n => [Number(n.dataset.line),"
        " n.querySelector('.number').textContent, n.querySelector('.text').textContent, n.className, n.title,"
        " n.querySelector('.finding-note')?.textContent])",
        section,
    )
    for number, shown, *_ in made:
        assert shown == str(number)
    return {number: {"text": text, "class": set(classes.split()), "title": title, "note": note}
            for number, _, text, classes, title, note in made}


def wait_shown(driver, section, line: int) -> None:
    """Until the document view has drawn, `line` among its lines."""
    WebDriverWait(driver, 30).until(lambda _: driver.execute_script(
        "const d = arguments[0].querySelector('.objtable-document');"
        "return d.dataset.state === 'shown' && d.querySelector(`.line[data-line=\"${arguments[1]}\"]`) !== null",
        section, line))


def test_the_document_shows_the_selected_objects_element_and_the_findings_at_their_lines(page, folder):
    pick(page, page.find_element(By.ID, "objtable-pick"), [folder / "pretty.qzf"])
    section = page.find_element(By.CSS_SELECTOR, "section.objtable-file")
    doc = pretty(CROWD[:40], {7: b"Fish&nbsp;Salt"})
    finding = section.find_element(By.CSS_SELECTOR, ".findings li.finding").text
    line = doc.count(b"\n", 0, doc.index(b"&nbsp;")) + 1
    assert finding.startswith(f"line {line}, column ") and "[unknown-entity]" in finding
    section.find_element(By.CSS_SELECTOR, "button.objtable-show-document").click()
    wait_shown(page, section, 1)
    lines = document_lines(section)
    assert lines[1]["text"] == DECLARATION.decode() and not any("selected" in v["class"] for v in lines.values())
    # An object selected in the table: its element marked, in view.
    cell(section, 30, "name").click()
    first, last = (line + 1 for line in element_lines(doc, 30))
    wait_shown(page, section, first)
    lines = document_lines(section)
    assert sorted(n for n, v in lines.items() if "selected" in v["class"]) == list(range(first, last + 1))
    assert lines[first]["text"] == "  <Object>" and lines[last]["text"] == "  </Object>"
    # The finding marked at its line, which a click on it in the list shows.
    section.find_element(By.CSS_SELECTOR, ".findings li.finding").click()
    wait_shown(page, section, line)
    marked = document_lines(section)[line]
    assert {"finding", "warning"} <= marked["class"] and "Fish&nbsp;Salt" in marked["text"]
    assert "unknown-entity" in marked["title"] and marked["note"].startswith("warning: &nbsp; is none of the five XML entities")
    assert all(v["note"] is None for n, v in document_lines(section).items() if n != line)


def test_a_large_document_is_made_a_screen_of_lines_at_a_time(page, folder):
    pick(page, page.find_element(By.ID, "objtable-pick"), [folder / "crowd.qzf"])
    section = page.find_element(By.CSS_SELECTOR, "section.objtable-file")
    section.find_element(By.CSS_SELECTOR, "button.objtable-show-document").click()
    wait_shown(page, section, 1)
    assert section.find_element(By.CSS_SELECTOR, ".document-status").text == "2,504 lines"
    # The last object, chosen by the keyboard from the table: object k's
    # element is line k + 3 (each object on a line of its own).
    table = section.find_element(By.CSS_SELECTOR, "table.objects")
    table.send_keys("\ue010")  # End
    wait_shown(page, section, 2502)
    lines = document_lines(section)
    assert [n for n, v in lines.items() if "selected" in v["class"]] == [2502]
    assert lines[2502]["text"].startswith("<Object><Type>T09</Type>") and len(lines) < 40
    box = page.execute_script(
        "const box = arguments[0].querySelector('.document-box'), line = box.querySelector('.line.selected');"
        "const b = box.getBoundingClientRect(), l = line.getBoundingClientRect(); return [b.top, b.bottom, l.top, l.bottom];", section)
    assert box[0] <= box[2] and box[3] <= box[1]  # the selected line within the box's view
    section.find_element(By.CSS_SELECTOR, "button.objtable-show-document").click()  # "Hide document"
    assert section.find_element(By.CSS_SELECTOR, ".objtable-document").get_attribute("hidden") == "true"


def test_a_document_that_does_not_read_shows_its_error_at_its_line(page, folder):
    pick(page, page.find_element(By.ID, "objtable-pick"), [folder / "broken.qzf"])
    section = page.find_element(By.CSS_SELECTOR, "section.objtable-failure")
    section.find_element(By.CSS_SELECTOR, "button.objtable-show-document").click()
    wait_shown(page, section, 1)
    doc = document(CROWD[:3], tail=b"\n<Object><Type>x</Typo></Object>")
    line = doc.count(b"\n", 0, doc.index(b"</Typo>")) + 1
    errors = [n for n, v in document_lines(section).items() if "error" in v["class"]]
    assert errors == [line] and "</Typo>" in document_lines(section)[line]["text"]


def test_comparing_and_the_document_request_nothing(folder):
    with chromium() as driver:
        driver.get("about:blank")
        driver.get_log("performance")  # the browser's own start, before the page
        driver.get(PAGE.as_uri())
        wait_ready(driver)
        compare_two(driver, folder, "crowd.qzf", "crowd-later.qzf")
        driver.find_element(By.ID, "objtable-compare").click()
        pick(driver, driver.find_element(By.ID, "objtable-pick"), [folder / "pretty.qzf"])
        section = driver.find_element(By.CSS_SELECTOR, "section.objtable-file")
        section.find_element(By.CSS_SELECTOR, "button.objtable-show-document").click()
        wait_shown(driver, section, 1)
        events = [json.loads(entry["message"])["message"] for entry in driver.get_log("performance")]
        requested = [event["params"]["request"]["url"] for event in events if event["method"] == "Network.requestWillBeSent"]
        assert requested[0] == PAGE.as_uri() and all(url.startswith("blob:null/") for url in requested[1:]), requested
        assert console_problems(driver) == []
