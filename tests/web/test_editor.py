"""The drop page's editor in headless Chromium, from file://: changes made
through the page's own controls (a cell edited, a marker dragged, an object
deleted and duplicated), undone and redone, then "Save map": the saved
bytes are those the native writer's rewriteBytes makes for the same changes
(web/wasm/rewrite_native), the native library reads exactly the expected
table from them, and their document is the source's but for the changed
runs. A refused value shows the writer's reason; the keyboard alone
selects, edits, undoes and saves.

Run by scripts/web.sh with OBJTABLE_PAGE, OBJTABLE_READING_JSON and
OBJTABLE_REWRITE (the native programs) set."""

from __future__ import annotations

import json
import os
import pathlib
import subprocess
import sys
import zlib

import pytest
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "python"))
sys.path.insert(0, str(ROOT / "tests" / "web"))
from containers import container, container_of, document  # noqa: E402
from page_checks import cell, rows_shown, selected  # noqa: E402
from test_drop_page import browser, native, page, pick, section  # noqa: E402,F401

REWRITE = os.environ["OBJTABLE_REWRITE"]
NAME = "harbour.qzf"
# Decimals of every count, a reference in a name, two players, four types.
ROWS = [
    (b"Tower", b"10.50", b"-3.25", b"90", b"1", b"Fish &amp; Salt &#x1F41F;"),
    (b"Gate", b"4", b"7.0", b"0", b"2", b"North"),
    (b"Well", b"-8.125", b"2.5", b"180", b"1", b"Deep"),
    (b"Camp", b"0", b"0", b"270", b"2", b"Fire"),
]
FIELD_NUMBERS = {"type": 0, "pos_x": 1, "pos_y": 2, "orientation": 3, "player": 4, "name": 5}


# An object whose Name element holds a text after its first: emptied, the
# name would become that text.
SHIFT = container(document([]).replace(b"<Objects>\n", b"<Objects>\n<O><T>a</T><P><X>1</X><Y>2</Y></P><R>0</R>"
                                       b"<S></S><L>1</L><S></S><N>one<b></b>two</N></O>"))


@pytest.fixture
def folder(tmp_path: pathlib.Path) -> pathlib.Path:
    (tmp_path / NAME).write_bytes(container_of(ROWS))
    (tmp_path / "shift.qzf").write_bytes(SHIFT)
    return tmp_path


def catch_downloads(driver) -> None:
    """Each download's blob kept (window.saved), the download itself not made."""
    driver.execute_script(
        "const made = URL.createObjectURL; window.saved = [];"
        "URL.createObjectURL = (blob) => { window.saved.push(blob); return made.call(URL, blob); };"
        "HTMLAnchorElement.prototype.click = function () { window.savedName = this.download; };"
    )


def last_download(driver) -> bytes:
    data = driver.execute_async_script(
        "const done = arguments[0];"
        "window.saved[window.saved.length - 1].arrayBuffer().then(b => done(Array.from(new Uint8Array(b))));"
    )
    return bytes(data)


def wait_for(driver, script: str, *args):
    """Polls `script` (a JavaScript expression of args, the arguments after it) until it is true."""
    driver.execute_async_script(
        "const done = arguments[arguments.length - 1], args = arguments;"
        f"(function poll() {{ if ({script}) done(); else setTimeout(poll, 10); }})();",
        *args,
    )


def table_text(node) -> list[list[str]]:
    return node.parent.execute_script(
        "return [...arguments[0].querySelectorAll('table.objects tbody tr')].map(tr => [...tr.cells].map(td => td.textContent))",
        node,
    )


def text_of(rows) -> list[list[str]]:
    """Raw rows as the table shows them (these hold no reference but the first name's)."""
    shown = [[value.decode("utf-8") for value in row] for row in rows]
    return [[v.replace("&amp;", "&").replace("&#x1F41F;", "\U0001f41f").replace("&lt;", "<") for v in row] for row in shown]


def native_rewrite(tmp: pathlib.Path, changes: list[str]) -> bytes:
    out = tmp / "native.qzf"
    subprocess.run([REWRITE, str(tmp / NAME), str(out), *changes], check=True, capture_output=True, timeout=60)
    return out.read_bytes()


def document_of(container: bytes) -> bytes:
    return zlib.decompressobj().decompress(container[52:])


def redrawn_whole(driver, path: str) -> bool:
    """Whether the map's canvas, drawn again only where markers moved, is
    what a whole draw makes: no marker left where it was, none missing. The
    canvas is seen over white; the edges of strokes under a clip are blended
    a few levels apart, a marker left or missing differs by far more."""
    return driver.execute_script(
        "const map = [...document.querySelectorAll('section.objtable-file')].find(s => s.dataset.path === arguments[0]).objtableMap;"
        "const pixels = () => { const copy = document.createElement('canvas'); copy.width = map.canvas.width; copy.height = map.canvas.height;"
        "  const context = copy.getContext('2d', { willReadFrequently: true });"
        "  context.fillStyle = '#fff'; context.fillRect(0, 0, copy.width, copy.height); context.drawImage(map.canvas, 0, 0);"
        "  return context.getImageData(0, 0, copy.width, copy.height).data; };"
        "const now = pixels(); map.draw(); const whole = pixels();"
        "return now.every((value, i) => Math.abs(value - whole[i]) <= 100);",
        path,
    )


def unsaved(node) -> int:
    return int(node.get_attribute("data-unsaved"))


def edit_cell(driver, node, row: int, field: str, text: str) -> None:
    ActionChains(driver).double_click(cell(node, row, field)).perform()
    box = node.find_element(By.CSS_SELECTOR, "input.cell-editor")
    box.send_keys(Keys.CONTROL, "a")
    box.send_keys(text, Keys.ENTER)


def test_each_control_then_undo_redo_and_save_as_the_native_writer_does(page, folder):
    pick(page, folder, [NAME])
    node = section(page, NAME)
    catch_downloads(page)
    page.get_log("performance")  # what came before the changes
    # The box holds the value as text, references as their characters.
    ActionChains(page).double_click(cell(node, 0, "name")).perform()
    box = node.find_element(By.CSS_SELECTOR, "input.cell-editor")
    assert box.get_attribute("value") == "Fish & Salt \U0001f41f"
    box.send_keys(Keys.ESCAPE)
    assert cell(node, 0, "name").text == "Fish & Salt \U0001f41f" and unsaved(node) == 0
    # Enter on the value unchanged changes nothing.
    ActionChains(page).double_click(cell(node, 0, "name")).perform()
    node.find_element(By.CSS_SELECTOR, "input.cell-editor").send_keys(Keys.ENTER)
    wait_for(page, "!document.querySelector('input.cell-editor')")
    assert unsaved(node) == 0

    # What is typed is text: written escaped.
    edit_cell(page, node, 0, "name", "Fish & Chips <3")
    wait_for(page, "args[0].dataset.unsaved === '1'", node)
    assert cell(node, 0, "name").text == "Fish & Chips <3"

    # The selected marker dragged: 3 and 1 decimals, as the values had.
    cell(node, 2, "type").click()
    start = page.execute_script("return objtableView.locate(arguments[0], 2)", NAME)
    x, y = round(start["x"]), round(start["y"])  # in the window, as the pointer moves
    drag = ActionBuilder(page)
    # Drawn on the way (a pause for a frame), released far from there.
    (drag.pointer_action.move_to_location(x, y).pointer_down().move_to_location(x + 20, y + 40).pause(0.2)
     .move_to_location(x + 40, y - 30).pointer_up())
    drag.perform()
    wait_for(page, "args[0].dataset.unsaved === '2'", node)
    moved_x, moved_y = cell(node, 2, "pos_x").text, cell(node, 2, "pos_y").text
    assert len(moved_x.split(".")[1]) == 3 and len(moved_y.split(".")[1]) == 1
    end = page.execute_script("return objtableView.locate(arguments[0], 2)", NAME)
    scale = page.execute_script("return document.querySelector('section.objtable-file').objtableMap.scale")
    assert abs(end["x"] - x - 40) <= 1 and abs(y - end["y"] - 30) <= 0.05 * scale + 1
    assert float(moved_x) > -8.125 and float(moved_y) > 2.5  # right and up: y grows upwards
    assert redrawn_whole(page, NAME)

    # Delete, then duplicate: the copy after its original, selected.
    cell(node, 1, "type").click()
    node.find_element(By.CSS_SELECTOR, "button.objtable-delete").click()
    assert [row[0] for row in table_text(node)] == ["Tower", "Well", "Camp"]
    assert page.find_element(By.CSS_SELECTOR, ".objtable-files .summary").text == "3 objects"
    cell(node, 0, "type").click()
    node.find_element(By.CSS_SELECTOR, "button.objtable-duplicate").click()
    assert [row[0] for row in table_text(node)] == ["Tower", "Tower", "Well", "Camp"] and selected(node) == [1]
    after_all = table_text(node)
    assert unsaved(node) == 4

    # Undone in turn (buttons, then the keys), and redone.
    node.find_element(By.CSS_SELECTOR, "button.objtable-undo").click()
    node.find_element(By.CSS_SELECTOR, "button.objtable-undo").click()
    assert [row[0] for row in table_text(node)] == ["Tower", "Gate", "Well", "Camp"] and unsaved(node) == 2
    ActionChains(page).key_down(Keys.CONTROL).send_keys("z").key_up(Keys.CONTROL).perform()
    assert cell(node, 2, "pos_x").text == "-8.125" and cell(node, 2, "pos_y").text == "2.5"
    ActionChains(page).key_down(Keys.CONTROL).key_down(Keys.SHIFT).send_keys("z").key_up(Keys.SHIFT).key_up(Keys.CONTROL).perform()
    node.find_element(By.CSS_SELECTOR, "button.objtable-redo").click()
    node.find_element(By.CSS_SELECTOR, "button.objtable-redo").click()
    assert table_text(node) == after_all and unsaved(node) == 4
    assert node.find_element(By.CSS_SELECTOR, "button.objtable-redo").get_attribute("disabled") == "true"

    # Closing the page now asks first; once saved, it does not.
    leaving = "const e = new Event('beforeunload', { cancelable: true }); dispatchEvent(e); return e.defaultPrevented"
    assert page.execute_script(leaving) is True

    # Saved: the native writer's bytes for the same changes, under the file's name.
    node.find_element(By.CSS_SELECTOR, "button.objtable-save").click()
    wait_for(page, "args[0].dataset.unsaved === '0'", node)
    saved = last_download(page)
    assert page.execute_script("return window.savedName") == NAME
    name = "Fish &amp; Chips &lt;3".encode()
    changes = ["set", "0", "5", name.hex(), "set", "2", "1", moved_x.encode().hex(), "set", "2", "2", moved_y.encode().hex(),
               "remove", "1", "insert", "2", "0", "1", "5", name.hex()]
    assert saved == native_rewrite(folder, changes)
    expected = [ROWS[0][:5] + (name,), ROWS[0][:5] + (name,), (b"Well", moved_x.encode(), moved_y.encode()) + ROWS[2][3:], ROWS[3]]
    (folder / "saved.qzf").write_bytes(saved)
    reading = native(folder, "saved.qzf")
    assert reading["outcome"] == "Table" and reading["rows"] == [list(row) for row in expected]
    # The document is the source's with the changed runs alone changed (the
    # removed object's element out, the copy's in: the fixture's layout).
    assert document_of(saved) == document(expected)
    # Then shown as the file holds it, nothing to undo.
    assert table_text(node) == text_of(expected)
    assert node.find_element(By.CSS_SELECTOR, "button.objtable-undo").get_attribute("disabled") == "true"
    assert "Saved harbour.qzf: 4 objects" in node.find_element(By.CSS_SELECTOR, ".edit-message").text
    assert page.execute_script(leaving) is False
    events = [json.loads(entry["message"])["message"] for entry in page.get_log("performance")]
    assert not [event for event in events if event["method"] == "Network.requestWillBeSent"]  # nothing requested


@pytest.mark.parametrize("count", [4, 6000])  # markers as paths, and set pixel by pixel
def test_a_marker_moved_or_turned_is_drawn_as_a_whole_draw_draws_it(page, folder, count):
    rows = [(b"T%d" % (i % 4), b"%d.5" % (i % 80), b"%d" % (i // 80), b"45", b"%d" % (i % 3), b"N%d" % i) for i in range(count)]
    (folder / "many.qzf").write_bytes(container_of(rows))
    pick(page, folder, ["many.qzf"])
    node = section(page, "many.qzf")
    cell(node, 2, "type").click()
    change = "return objtableView.change('many.qzf', arguments[0], arguments[1], arguments[2])"
    for row, field, text in [(2, "pos_x", "40.5"), (2, "pos_y", "30"), (2, "orientation", "200"), (3, "pos_x", "x")]:
        assert page.execute_script(change, row, field, text) is None
        assert redrawn_whole(page, "many.qzf"), (row, field, text)
    node.find_element(By.CSS_SELECTOR, "button.objtable-undo").click()
    assert redrawn_whole(page, "many.qzf")


def test_a_refused_value_shows_the_writers_reason_and_is_not_kept(page, folder):
    pick(page, folder, [NAME])
    node = section(page, NAME)
    edit_cell(page, node, 1, "type", " Gate")
    wait_for(page, "document.querySelector('input.cell-editor.refused')")
    message = node.find_element(By.CSS_SELECTOR, ".edit-message").text
    assert message == "Type of object 1 not changed: the value begins with whitespace, which the reader drops"
    node.find_element(By.CSS_SELECTOR, "input.cell-editor").send_keys(Keys.ESCAPE)
    assert cell(node, 1, "type").text == "Gate" and unsaved(node) == 0
    # The contract's call: the same check, the reason or null.
    change = "return objtableView.change(arguments[0], arguments[1], arguments[2], arguments[3])"
    for row, field, text, reason in [
        (2, "player", "", "the value is empty, and the reader needs its text"),
        (2, "name", "", None),
        (3, "pos_x", "0", None),  # unchanged
        (9, "name", "x", "no such object or field"),
    ]:
        assert page.execute_script(change, NAME, row, field, text) == reason, (row, field, text)
    assert cell(node, 2, "name").text == "" and cell(node, 2, "player").text == "1" and unsaved(node) == 1
    # A player changed shows in the filters.
    assert page.execute_script(change, NAME, 0, "player", "7") is None
    options = [o.text for o in node.find_elements(By.CSS_SELECTOR, ".player-filter option")]
    assert options == ["All players", "Player 1", "Player 2", "Player 7"]
    saved = page.execute_async_script("objtableView.save(arguments[0]).then(b => arguments[1](Array.from(b)))", NAME)
    assert bytes(saved) == native_rewrite(folder, ["set", "0", "4", b"7".hex(), "set", "2", "5", ""])
    # The writer knows the source: an emptied Name over a later text is
    # refused, for the object and for a copy of it alike.
    pick(page, folder, ["shift.qzf"])
    shift = section(page, "shift.qzf")
    cell(shift, 0, "type").click()
    shift.find_element(By.CSS_SELECTOR, "button.objtable-duplicate").click()
    for row in (0, 1):
        assert page.execute_script(change, "shift.qzf", row, "name", "") == "an empty name would make the element's next text the name"
    assert page.execute_script(change, "shift.qzf", 1, "name", "three") is None
    assert [row[5] for row in table_text(shift)] == ["one", "three"]


def test_keyboard_alone_selects_edits_undoes_and_saves(page, folder):
    pick(page, folder, [NAME])
    node = section(page, NAME)
    catch_downloads(page)
    table = node.find_element(By.CSS_SELECTOR, "table.objects")
    table.send_keys(Keys.ARROW_DOWN, Keys.ARROW_DOWN)
    assert selected(node) == [1]
    table.send_keys(Keys.ARROW_RIGHT, Keys.ARROW_RIGHT, Keys.ARROW_RIGHT, Keys.ARROW_RIGHT, Keys.ARROW_RIGHT, Keys.ENTER)
    box = page.switch_to.active_element
    assert box.get_attribute("class") == "cell-editor" and box.get_attribute("value") == "North"
    box.send_keys(Keys.CONTROL, "a")
    box.send_keys("South", Keys.ENTER)
    wait_for(page, "args[0].dataset.unsaved === '1'", node)
    assert cell(node, 1, "name").text == "South"
    assert page.switch_to.active_element == table  # back to the table, for the next key
    table.send_keys(Keys.CONTROL, "z")
    assert cell(node, 1, "name").text == "North" and unsaved(node) == 0
    table.send_keys(Keys.ARROW_UP, Keys.ARROW_LEFT, Keys.ENTER)
    page.switch_to.active_element.send_keys(Keys.CONTROL, "a")
    page.switch_to.active_element.send_keys("2.25", Keys.ENTER)
    wait_for(page, "args[0].dataset.unsaved === '1'", node)
    assert cell(node, 0, "player").text == "2.25"
    table.send_keys(Keys.ARROW_DOWN, Keys.DELETE)
    assert rows_shown(node) == [0, 1, 2] and unsaved(node) == 2
    table.send_keys(Keys.CONTROL, "s")
    wait_for(page, "args[0].dataset.unsaved === '0'", node)
    assert last_download(page) == native_rewrite(folder, ["set", "0", "4", b"2.25".hex(), "remove", "1"])
