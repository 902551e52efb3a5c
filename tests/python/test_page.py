"""The HTML page of python3 -m objtable --html, opened from file:// in
headless Chromium: its sections and rows as text, sorting, search, the
player and type filters on map and table alike, colour by player or type,
the layout at a desktop's and a phone's window, selection by click and by
keyboard, the map's hover, tap, zoom and reset, paging, values that try to
be markup, and that the page logs no error and makes no request."""

from __future__ import annotations

import json
import math
import os
import pathlib
import subprocess
import sys

import pytest
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

import objtable
from containers import container, container_of, document, rows_of
from headless import chromium, console_problems
from page_checks import WINDOWS, cell, check_layout, drawn, rows_shown, selected

ROOT = pathlib.Path(__file__).resolve().parents[2]
ENV = {**os.environ, "PYTHONPATH": os.path.dirname(os.path.dirname(os.path.abspath(objtable.__file__)))}

SCRIPT_NAME = b"&lt;/script&gt;&lt;script&gt;document.title='x'&lt;/script&gt;"
IMG_NAME = b'"&gt;&lt;img src=x onerror=alert(1)&gt;'
# Each row as the document holds it, and as the page must show it.
AWKWARD = [
    (b"Fort,ress", b"10", b"5", b"90", b"1", b'say "hi", then\nleave'),
    (b"Bad\xffbyte", b"9", b"-5", b"0", b"2", b"caf\xc3\xa9 \xe2\x80\xa8end"),
    (b"Script", b"100", b"0", b"180", b"10", SCRIPT_NAME),
    (b"Img", b"-20", b"20", b"270", b"2", IMG_NAME),
    (b"Drifter", b"north", b"7", b"45", b"1", b"Fish &amp; Salt &#x1F41F; &#0; &bogus; &amp;lt;"),
    (b"Buoy", b"1e1", b"2.5", b"x", b"0", b""),
]
AWKWARD_SHOWN = [
    ["Fort,ress", "10", "5", "90", "1", 'say "hi", then\nleave'],
    ["Bad\ufffdbyte", "9", "-5", "0", "2", "caf\u00e9 \u2028end"],
    ["Script", "100", "0", "180", "10", "</script><script>document.title='x'</script>"],
    ["Img", "-20", "20", "270", "2", '"><img src=x onerror=alert(1)>'],
    ["Drifter", "north", "7", "45", "1", "Fish & Salt \U0001f41f &#0; &bogus; &lt;"],
    ["Buoy", "1e1", "2.5", "x", "0", ""],
]
SAMPLE_SHOWN = [
    ["Lighthouse", "120.5", "48.25", "0", "0", "Old Beacon"],
    ["Frigate", "96", "12.75", "270", "1", "M\u00e9rou"],
    ["Watchtower", "-14.5", "3", "45", "2", ""],
    ["Market", "77.125", "-20", "180", "1", "Fish & Salt"],
]
# 2,500 objects on a 50 x 50 grid, 30 types, 3 players.
CROWD = [(b"T%02d" % (i % 30), b"%d" % (i % 50), b"%d" % (i // 50), b"90", b"%d" % (i % 3), b"C%d" % i) for i in range(2500)]
READ = ["sample.qzf", "awkward map \u00fc.qzf", "empty.qzf", "many.qzf", "crowd.qzf"]
FAILED = ["rejected.qzf", "broken.qzf", "missing.qzf"]


@pytest.fixture(scope="module")
def folder(tmp_path_factory: pytest.TempPathFactory) -> pathlib.Path:
    folder = tmp_path_factory.mktemp("page")
    (folder / "sample.qzf").write_bytes((ROOT / "examples" / "sample.qzf").read_bytes())
    (folder / READ[1]).write_bytes(container_of(AWKWARD))
    (folder / "empty.qzf").write_bytes(container_of([]))
    (folder / "many.qzf").write_bytes(container_of(rows_of(1001)))
    (folder / "crowd.qzf").write_bytes(container_of(CROWD))
    (folder / "rejected.qzf").write_bytes(container(document(AWKWARD), third_version=3))
    (folder / "broken.qzf").write_bytes(container(document(AWKWARD[:1], tail=b"<Object><Type>x</Typo></Object>")))
    done = subprocess.run(
        [sys.executable, "-m", "objtable", "--html", "page.html", *READ, *FAILED],
        cwd=folder, capture_output=True, timeout=120, env=ENV,
    )
    assert done.returncode == 1 and done.stdout == b"", done
    assert done.stderr.decode().count("\n") == len(FAILED)
    return folder


@pytest.fixture(scope="module")
def browser(folder: pathlib.Path):
    with chromium() as driver:
        driver.get((folder / "page.html").as_uri())
        assert driver.execute_script("return document.body.dataset.ready") == "1"
        yield driver


@pytest.fixture
def page(browser):
    """The page as loaded, for one test: reloaded when an earlier test changed it."""
    browser.refresh()
    assert browser.execute_script("return document.body.dataset.ready") == "1"
    yield browser
    # Whatever the test did, nothing may have reached the console.
    assert console_problems(browser) == []


def section(driver, path: str):
    (found,) = [node for node in driver.find_elements(By.CSS_SELECTOR, "section") if node.get_attribute("data-path") == path]
    return found


def shown_rows(node) -> list[list[str]]:
    return node.parent.execute_script(
        "return [...arguments[0].querySelectorAll('table.objects tbody tr')].map(tr => [...tr.cells].map(td => td.textContent))",
        node,
    )


def test_sections_and_rows_as_text(page):
    kinds = [(node.get_attribute("class"), node.get_attribute("data-path")) for node in page.find_elements(By.CSS_SELECTOR, "section")]
    assert kinds == [("objtable-file", path) for path in READ] + [("objtable-failure", path) for path in FAILED]
    for path in READ:
        node = section(page, path)
        headers = [cell.get_attribute("textContent") for cell in node.find_elements(By.CSS_SELECTOR, "table.objects thead th")]
        assert headers == list(objtable.COLUMNS)
        assert len(node.find_elements(By.CSS_SELECTOR, "input[type=search]")) == 1
        assert len(node.find_elements(By.CSS_SELECTOR, ".map")) == 1
    assert shown_rows(section(page, "sample.qzf")) == SAMPLE_SHOWN
    assert shown_rows(section(page, READ[1])) == AWKWARD_SHOWN
    assert shown_rows(section(page, "empty.qzf")) == []
    summary = [item.get_attribute("textContent") for item in page.find_elements(By.CSS_SELECTOR, ".objtable-files li")]
    assert summary[:4] == ["sample.qzf 4 objects", f"{READ[1]} 6 objects", "empty.qzf 0 objects", "many.qzf 1,001 objects"]


def test_each_failure_with_its_message(page, folder):
    for path in FAILED:
        with pytest.raises(Exception) as raised:
            objtable.read(folder / path)
        error = raised.value
        reason = f"could not open file: {error.strerror}" if isinstance(error, OSError) else error.args[0]
        text = section(page, path).get_attribute("textContent")
        assert f"{type(error).__name__}: {reason}" in text
    summary = [item.get_attribute("textContent") for item in page.find_elements(By.CSS_SELECTOR, ".objtable-files li.failed")]
    assert summary[0] == "rejected.qzf failed: container rejected: header check failed: third block version"
    assert len(summary) == len(FAILED)


def test_values_that_look_like_markup_stay_text(page):
    assert page.title == f"objtable: {len(READ) + len(FAILED)} files"
    assert page.execute_script("return document.images.length") == 0
    assert page.execute_script("return document.querySelectorAll('script').length") == 3  # data, view, boot
    names = [row[5] for row in shown_rows(section(page, READ[1]))]
    assert "</script><script>document.title='x'</script>" in names and '"><img src=x onerror=alert(1)>' in names


def test_the_page_requests_nothing(folder):
    with chromium() as driver:
        url = (folder / "page.html").as_uri()
        driver.get("about:blank")
        driver.get_log("performance")  # the browser's own start, before the page
        driver.get(url)
        assert driver.execute_script("return document.body.dataset.ready") == "1"
        events = [json.loads(entry["message"])["message"] for entry in driver.get_log("performance")]
        requested = [event["params"]["request"]["url"] for event in events if event["method"] == "Network.requestWillBeSent"]
        assert requested == [url]
        assert not [event for event in events if event["method"].startswith("Network.webSocket")]
        policy = driver.execute_script(
            "return document.querySelector('meta[http-equiv=Content-Security-Policy]').content"
        )
        assert policy.startswith("default-src 'none'; ") and "unsafe-inline" not in policy


def sort_by(node, column: str) -> None:
    (header,) = [cell for cell in node.find_elements(By.CSS_SELECTOR, "thead th") if cell.text == column]
    header.click()


@pytest.mark.parametrize(
    "column, ascending",
    [
        ("PosX", [3, 1, 0, 5, 2, 4]),  # -20, 9, 10, 1e1 (=10, kept in table order), 100, then "north"
        ("Player", [5, 0, 4, 1, 3, 2]),  # 0, 1, 1, 2, 2, 10
        ("Type", [1, 5, 4, 0, 3, 2]),  # by text
    ],
)
def test_sorting_numbers_numerically_and_again_reversed(page, column, ascending):
    node = section(page, READ[1])
    sort_by(node, column)
    assert shown_rows(node) == [AWKWARD_SHOWN[i] for i in ascending]
    sort_by(node, column)
    assert shown_rows(node) == [AWKWARD_SHOWN[i] for i in reversed(ascending)]


@pytest.mark.parametrize(
    "text, kept",
    [("SALT", [4]), (",", [0]), ("script", [2]), ("\ufffd", [1]), ("2", [1, 3, 5]), ("zzz", [])],
)
def test_search_keeps_rows_with_a_value_containing_the_text(page, text, kept):
    node = section(page, READ[1])
    node.find_element(By.CSS_SELECTOR, "input[type=search]").send_keys(text)
    assert shown_rows(node) == [AWKWARD_SHOWN[i] for i in kept]
    status = node.find_element(By.CSS_SELECTOR, ".rows-status").text
    assert status == ("No rows" if not kept else f"Rows 1–{len(kept)} of {len(kept)}") + " (of 6 objects)"


def locate(driver, path: str, row: int):
    driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", section(driver, path).find_element(By.CSS_SELECTOR, "canvas"))
    return driver.execute_script("return objtableView.locate(arguments[0], arguments[1])", path, row)


def hover(driver, point) -> None:
    actions = ActionBuilder(driver)
    actions.pointer_action.move_to_location(int(round(point["x"])), int(round(point["y"])))
    actions.perform()


def tip(node) -> list[str] | None:
    return node.parent.execute_script(
        "const tip = arguments[0].querySelector('.map .tip');"
        "return tip.hidden ? null : [...tip.querySelectorAll('dd')].map(dd => dd.textContent)",
        node,
    )


def test_hovering_an_object_shows_its_values(page):
    node = section(page, READ[1])
    for row in (0, 2, 3):
        hover(page, locate(page, READ[1], row))
        assert tip(node) == AWKWARD_SHOWN[row]
    assert locate(page, READ[1], 4) is None  # "north" is not a position
    hover(page, {"x": 1, "y": 1})
    assert tip(node) is None


def test_the_player_filter_is_shared_by_table_and_map(page):
    node = section(page, READ[1])
    Select(node.find_element(By.CSS_SELECTOR, ".player-filter")).select_by_visible_text("Player 2")
    assert shown_rows(node) == [AWKWARD_SHOWN[1], AWKWARD_SHOWN[3]]
    hover(page, locate(page, READ[1], 2))  # player 10: not drawn while the filter shows player 2
    assert tip(node) is None
    hover(page, locate(page, READ[1], 3))
    assert tip(node) == AWKWARD_SHOWN[3]
    options = [option.text for option in node.find_elements(By.CSS_SELECTOR, ".player-filter option")]
    assert options == ["All players", "Player 0", "Player 1", "Player 2", "Player 10"]


def test_tap_pins_zoom_and_pan_move_and_reset_restores(page):
    node = section(page, "sample.qzf")
    start = locate(page, "sample.qzf", 1)
    before_zoom = page.execute_script("return objtableView.locate('sample.qzf', 0)")
    hover(page, start)
    ActionChains(page).click().perform()
    hover(page, {"x": 1, "y": 1})
    assert tip(node) == SAMPLE_SHOWN[1]  # pinned: stays after the pointer left
    canvas = node.find_element(By.CSS_SELECTOR, "canvas")
    page.execute_script(
        "arguments[0].dispatchEvent(new WheelEvent('wheel', {deltaY: -400, clientX: arguments[1], clientY: arguments[2], bubbles: true, cancelable: true}))",
        canvas, start["x"], start["y"],
    )
    here = "return [objtableView.locate('sample.qzf', 0), objtableView.locate('sample.qzf', 1)]"
    other, zoomed = page.execute_script(here)
    assert abs(zoomed["x"] - start["x"]) < 1 and abs(zoomed["y"] - start["y"]) < 1  # the point under the wheel stays
    assert abs(other["x"] - start["x"]) > abs(before_zoom["x"] - start["x"]) * 1.5  # the others spread out
    ActionChains(page).move_to_element(canvas).click_and_hold().move_by_offset(40, 25).release().perform()
    other_after, _ = page.execute_script(here)
    assert (round(other_after["x"] - other["x"]), round(other_after["y"] - other["y"])) == (40, 25)
    node.find_element(By.CSS_SELECTOR, ".map .reset").click()
    assert page.execute_script(here) == [before_zoom, start]


def test_the_map_follows_the_orientation_and_y_up(page):
    # Lighthouse (120.5, 48.25) is right of and above Watchtower (-14.5, 3).
    lighthouse, watchtower = locate(page, "sample.qzf", 0), locate(page, "sample.qzf", 2)
    assert lighthouse["x"] > watchtower["x"] and lighthouse["y"] < watchtower["y"]


def test_rows_a_page_at_a_time(page):
    node = section(page, "many.qzf")
    rows = shown_rows(node)
    assert len(rows) == 1000 and rows[0][5] == "N0" and rows[-1][5] == "N999"
    node.find_element(By.CSS_SELECTOR, ".pager .next").click()
    assert [row[5] for row in shown_rows(node)] == ["N1000"]
    assert node.find_element(By.CSS_SELECTOR, ".rows-status").text == "Rows 1,001–1,001 of 1,001"
    node.find_element(By.CSS_SELECTOR, ".pager .previous").click()
    assert len(shown_rows(node)) == 1000


DECODED = [
    ("Fish &amp; Salt", "Fish & Salt"),
    ("&lt;&gt;&quot;&apos;", "<>\"'"),
    ("&amp;lt;", "&lt;"),  # one pass: what a reference gives is not read again
    ("&#65;&#x42;&#x1F41F;", "AB\U0001f41f"),
    ("&#0;|&#xD800;|&#x110000;|&#1114112;", "&#0;|&#xD800;|&#x110000;|&#1114112;"),  # not characters: as written
    ("&#X41;|&#x;|&#;|&amp|&AMP;|&nbsp;|&", "&#X41;|&#x;|&#;|&amp|&AMP;|&nbsp;|&"),
    ("&#1114111;", "\U0010ffff"),
]


def test_the_view_decodes_the_five_names_and_character_references(page):
    texts = page.execute_script("return arguments[0].map(ObjtableView.decode)", [text for text, _ in DECODED])
    assert texts == [shown for _, shown in DECODED]


# The sample's objects: (row, its player's colour, orientation in degrees).
SAMPLE_ARROWS = [(0, (0x1F, 0x77, 0xB4), 0), (1, (0xFF, 0x7F, 0x0E), 270), (2, (0x2C, 0xA0, 0x2C), 45), (3, (0xFF, 0x7F, 0x0E), 180)]
# For each [x, y, colour] in client coordinates, how far the nearest pixel of
# the 3 x 3 around it is from the colour (one readback of the whole canvas).
NEAREST_COLOUR = """
const [canvas, points] = arguments;
const box = canvas.getBoundingClientRect();
const ratio = canvas.width / box.width;
const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
return points.map(([x, y, colour]) => {
  const cx = Math.round((x - box.left) * ratio), cy = Math.round((y - box.top) * ratio);
  let best = Infinity;
  for (let py = cy - 1; py <= cy + 1; py++) {
    for (let px = cx - 1; px <= cx + 1; px++) {
      const i = (py * canvas.width + px) * 4;
      best = Math.min(best, Math.abs(pixels[i] - colour[0]) + Math.abs(pixels[i + 1] - colour[1]) + Math.abs(pixels[i + 2] - colour[2]));
    }
  }
  return best;
});
"""


def test_arrows_point_along_the_orientation_counter_clockwise_from_x(page):
    canvas = section(page, "sample.qzf").find_element(By.CSS_SELECTOR, "canvas")
    points = []
    for row, colour, degrees in SAMPLE_ARROWS:
        at = locate(page, "sample.qzf", row)
        dx, dy = 8 * math.cos(math.radians(degrees)), -8 * math.sin(math.radians(degrees))  # y grows upwards
        points += [[at["x"] + dx, at["y"] + dy, colour], [at["x"] - dx, at["y"] - dy, colour]]
    distances = page.execute_script(NEAREST_COLOUR, canvas, points)
    for (row, _, _), ahead, behind in zip(SAMPLE_ARROWS, distances[0::2], distances[1::2]):
        assert ahead < 120 < behind, (row, ahead, behind)


@pytest.mark.parametrize("width, height, beside", WINDOWS)
def test_the_map_across_the_window_and_the_table_beside_or_below(folder, width, height, beside):
    with chromium() as driver:
        driver.get((folder / "page.html").as_uri())
        node = section(driver, "crowd.qzf")
        # Resized from the other window's size: the layout follows.
        other = [size for size in WINDOWS if size[0] != width][0]
        check_layout(driver, node, *other)
        check_layout(driver, node, width, height, beside)
        assert console_problems(driver) == []


# The sample's types by their text: Frigate, Lighthouse, Market, Watchtower.
SAMPLE_TYPE_COLOURS = [(0, (0xFF, 0x7F, 0x0E)), (1, (0x1F, 0x77, 0xB4)), (2, (0xD6, 0x27, 0x28)), (3, (0x2C, 0xA0, 0x2C))]


def legend(node) -> list[tuple[str, str, str]]:
    return node.parent.execute_script(
        "return [...arguments[0].querySelectorAll('.legend li:not(.unplaced)')].map(li => "
        "[li.textContent, getComputedStyle(li.querySelector('.swatch')).backgroundColor, li.querySelector('.swatch').dataset.shape])",
        node,
    )


def test_colour_by_type_with_a_shape_for_each_ten(page):
    node = section(page, "sample.qzf")
    Select(node.find_element(By.CSS_SELECTOR, ".colour-by select")).select_by_visible_text("Type")
    canvas = node.find_element(By.CSS_SELECTOR, "canvas")
    points = [[locate(page, "sample.qzf", row)["x"], locate(page, "sample.qzf", row)["y"], colour] for row, colour in SAMPLE_TYPE_COLOURS]
    assert max(page.execute_script(NEAREST_COLOUR, canvas, points)) < 60  # Frigate and Market no longer share a colour
    assert [text for text, _, _ in legend(node)] == ["Frigate (1)", "Lighthouse (1)", "Market (1)", "Watchtower (1)"]
    crowd = section(page, "crowd.qzf")
    assert len({(colour, shape) for _, colour, shape in legend(crowd)}) == 3  # by player
    Select(crowd.find_element(By.CSS_SELECTOR, ".colour-by select")).select_by_visible_text("Type")
    types = legend(crowd)
    assert [text for text, _, _ in types] == [f"T{k:02d} (84)" if k < 10 else f"T{k:02d} (83)" for k in range(30)]
    assert len({(colour, shape) for _, colour, shape in types}) == 30  # thirty types stay apart
    assert [shape for _, _, shape in types[::10]] == ["circle", "square", "triangle"]


@pytest.mark.parametrize(
    "path, control, choice, kept",
    [
        ("sample.qzf", ".type-filter", "Market", [3]),
        ("sample.qzf", ".player-filter", "Player 1", [1, 3]),
        (READ[1], "input[type=search]", "2", [1, 3, 5]),
        (READ[1], "input[type=search]", "north", [4]),  # kept in the table, not on the map: no position
        ("crowd.qzf", ".type-filter", "T07", list(range(7, 2500, 30))),
    ],
)
def test_the_filters_and_the_search_narrow_map_and_table_alike(page, path, control, choice, kept):
    node = section(page, path)
    field = node.find_element(By.CSS_SELECTOR, control)
    if field.tag_name == "select":
        Select(field).select_by_visible_text(choice)
    else:
        field.send_keys(choice)
    assert rows_shown(node) == kept
    placed = [row for row in kept if page.execute_script("return objtableView.locate(arguments[0], arguments[1])", path, row)]
    assert drawn(page, path)["objects"] == len(placed)
    for row in set(range(min(len(shown_rows(node)), 6))) - set(kept):  # what is filtered out is not hovered
        point = locate(page, path, row)
        if point:
            hover(page, point)
            assert tip(node) is None


def test_types_and_players_filter_together(page):
    node = section(page, "crowd.qzf")
    Select(node.find_element(By.CSS_SELECTOR, ".type-filter")).select_by_visible_text("T01")
    Select(node.find_element(By.CSS_SELECTOR, ".player-filter")).select_by_visible_text("Player 1")
    kept = [i for i in range(2500) if i % 30 == 1 and i % 3 == 1]
    assert rows_shown(node) == kept and drawn(page, "crowd.qzf")["objects"] == len(kept)
    options = [option.text for option in node.find_elements(By.CSS_SELECTOR, ".type-filter option")]
    assert options == ["All types", *(f"T{k:02d}" for k in range(30))]


def test_a_row_or_a_marker_clicked_selects_the_object_in_both(page):
    node = section(page, "sample.qzf")
    cell(node, 2, "name").click()
    assert selected(node) == [2] and tip(node) == SAMPLE_SHOWN[2]  # ringed on the map, its values shown
    hover(page, locate(page, "sample.qzf", 0))
    ActionChains(page).click().perform()
    assert selected(node) == [0] and tip(node) == SAMPLE_SHOWN[0]
    hover(page, {"x": locate(page, "sample.qzf", 0)["x"] - 60, "y": locate(page, "sample.qzf", 0)["y"] + 60})
    ActionChains(page).click().perform()  # nothing there: nothing selected
    assert selected(node) == [] and tip(node) is None


def test_the_keyboard_alone_selects_and_moves_through_the_rows_as_shown(page):
    node = section(page, "sample.qzf")
    header = [cell for cell in node.find_elements(By.CSS_SELECTOR, "thead th") if cell.text == "PosX"][0]
    header.send_keys(Keys.ENTER)  # sorted by PosX: rows 2, 3, 1, 0
    table = node.find_element(By.CSS_SELECTOR, "table.objects")
    page.execute_script("arguments[0].focus()", node.find_element(By.CSS_SELECTOR, ".type-filter"))
    ActionChains(page).send_keys(Keys.TAB).perform()  # the next stop after the filters is the table itself
    assert page.switch_to.active_element == table
    steps = [(Keys.ARROW_DOWN, 2), (Keys.ARROW_DOWN, 3), (Keys.ARROW_DOWN, 1), (Keys.ARROW_UP, 3), (Keys.END, 0),
             (Keys.ARROW_DOWN, 0), (Keys.HOME, 2)]
    for key, row in steps:
        table.send_keys(key)
        assert selected(node) == [row] and tip(node) == SAMPLE_SHOWN[row], key
    table.send_keys(Keys.ESCAPE)
    assert selected(node) == []
    many = section(page, "many.qzf")
    many.find_element(By.CSS_SELECTOR, "table.objects").send_keys(Keys.END)  # on the next page: the pager follows
    assert selected(many) == [1000] and many.find_element(By.CSS_SELECTOR, ".rows-status").text == "Rows 1,001–1,001 of 1,001"


def test_arrows_drawn_only_while_at_most_2000_objects_are_in_view(page):
    node = section(page, "crowd.qzf")
    assert drawn(page, "crowd.qzf") == {"objects": 2500, "arrows": False}
    Select(node.find_element(By.CSS_SELECTOR, ".player-filter")).select_by_visible_text("Player 0")
    assert drawn(page, "crowd.qzf") == {"objects": 834, "arrows": True}
    Select(node.find_element(By.CSS_SELECTOR, ".player-filter")).select_by_visible_text("All players")
    canvas = node.find_element(By.CSS_SELECTOR, "canvas")
    centre = locate(page, "crowd.qzf", 1275)  # (25, 25), the grid's middle
    page.execute_script(
        "arguments[0].dispatchEvent(new WheelEvent('wheel', {deltaY: -300, clientX: arguments[1], clientY: arguments[2], bubbles: true, cancelable: true}))",
        canvas, centre["x"], centre["y"],
    )
    zoomed = drawn(page, "crowd.qzf")
    assert 0 < zoomed["objects"] <= 2000 and zoomed["arrows"], zoomed


def test_a_marker_clicked_scrolls_its_row_into_the_tables_box(page):
    node = section(page, "many.qzf")
    hover(page, locate(page, "many.qzf", 900))
    ActionChains(page).click().perform()
    (row,) = selected(node)
    assert abs(row - 900) <= 2  # the markers are a pixel or so apart
    inside = page.execute_script(
        "const box = arguments[0].querySelector('.table-box').getBoundingClientRect();"
        "const row = arguments[0].querySelector('tr.selected').getBoundingClientRect();"
        "return [row.top >= box.top && row.bottom <= box.bottom, box.top, box.bottom, row.top, row.bottom]",
        node,
    )
    assert inside[0], inside  # [inside, the box's top and bottom, the row's]
