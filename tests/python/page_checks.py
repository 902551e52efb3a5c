"""Checks both pages share (the --html page and the drop page show the same
view): the layout at a window's size, the rows a section shows, which row is
selected, what its map drew."""

from __future__ import annotations

from selenium.webdriver.common.by import By

from headless import viewport

# (width, height, the table beside the map)
WINDOWS = [(1280, 720, True), (390, 844, False)]

_BOXES = """
const section = arguments[0];
const box = (node) => { const r = node.getBoundingClientRect(); return {left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width}; };
const map = section.querySelector('.map'), canvas = map.querySelector('canvas');
return {
  window: innerWidth, client: document.documentElement.clientWidth, scroll: document.documentElement.scrollWidth,
  map: box(map), canvas: canvas.getBoundingClientRect().width, mapInner: map.clientWidth,
  table: box(section.querySelector('table.objects')),
  // Boxes that scroll (the table's, beside the map) hold what they show in their width.
  sideways: [...document.querySelectorAll('section *')].filter(n => ['auto', 'scroll'].includes(getComputedStyle(n).overflowX) && n.scrollWidth > n.clientWidth + 1).length,
};
"""


def check_layout(driver, node, width: int, height: int, beside: bool) -> None:
    """The section's map across most of the window, its table beside or
    below, nothing scrolling sideways; the canvas follows its box."""
    viewport(driver, width, height)
    driver.execute_async_script("requestAnimationFrame(() => requestAnimationFrame(arguments[0]))")
    boxes = driver.execute_script(_BOXES, node)
    assert boxes["scroll"] <= boxes["client"] and boxes["sideways"] == 0, boxes
    assert boxes["canvas"] == boxes["mapInner"], boxes  # the canvas fills its box after the resize
    if beside:
        assert boxes["map"]["width"] >= 0.6 * boxes["window"], boxes
        assert boxes["table"]["left"] >= boxes["map"]["right"] and boxes["table"]["right"] <= boxes["client"], boxes
    else:
        assert boxes["map"]["left"] <= 0 and boxes["map"]["width"] >= boxes["client"], boxes  # the window's width
        assert boxes["table"]["top"] >= boxes["map"]["bottom"] and boxes["table"]["right"] <= boxes["client"], boxes


def rows_shown(node) -> list[int]:
    """The data-row of each row the table shows, in order."""
    return node.parent.execute_script(
        "return [...arguments[0].querySelectorAll('table.objects tbody tr')].map(tr => Number(tr.dataset.row))", node
    )


def selected(node) -> list[int]:
    return node.parent.execute_script(
        "return [...arguments[0].querySelectorAll('table.objects tbody tr.selected')].map(tr => Number(tr.dataset.row))", node
    )


def drawn(driver, path: str) -> dict:
    return driver.execute_script("return objtableView.drawn(arguments[0])", path)


def cell(node, row: int, field: str):
    return node.find_element(By.CSS_SELECTOR, f'td[data-row="{row}"][data-field="{field}"]')
