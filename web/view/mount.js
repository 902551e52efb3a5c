// objtable page view: a list of files at the top, then per file its map and
// its table. Plain browser JavaScript with no dependency and no build step:
// the files of web/view/scripts.txt, in that order, make one global,
// ObjtableView; this last one mounts the view. MIT licence.
//
// Every value from a file is set with textContent, never as markup; no
// inline event handler and no eval, so the page's Content-Security-Policy
// can allow its inline code by hash alone.
"use strict";

const ObjtableView = (() => {
  const { COLUMNS, decode } = ObjtableValues;
  const { columnsOf, columnsOfRows, transfer } = ObjtableColumns;
  const { element, counted } = ObjtableElements;
  const { FileData } = ObjtableFileData;
  const { MapView, SMALL_MARKERS } = ObjtableMapView;
  const { TableView } = ObjtableTableView;

  function legend(data) {
    const list = element("ul", "legend");
    data.players.forEach((key, g) => {
      const item = element("li");
      const swatch = element("span", "swatch");
      swatch.style.backgroundColor = data.colour(g);
      item.append(swatch, element("span", "", `Player ${decode(key)} (${data.playerCounts[g].toLocaleString("en")})`));
      list.append(item);
    });
    const unplaced = data.count - data.placed;
    if (unplaced > 0) {
      list.append(element("li", "unplaced", `${counted(unplaced, "object", "objects")} not on the map: position not a number`));
    }
    return list;
  }

  function mount(root) {
    const files = element("ul", "objtable-files");
    const sections = element("div", "objtable-sections");
    root.replaceChildren(files, sections);
    let count = 0;
    // A map follows its box's width (a window resized, a scroll bar come).
    const resized = new ResizeObserver((entries) => entries.forEach((entry) => entry.target.objtableMap.follow()));

    function heading(section, id, path) {
      section.id = id;
      section.dataset.path = path;
      section.append(element("h2", "path", path));
    }

    // file: {path, rows} (rows of the six raw values as strings), or
    // {path, columns} (what columnsOf makes), or {path, error, message}.
    function add(file) {
      const id = `objtable-file-${++count}`;
      const item = element("li");
      const link = element("a", "path", file.path);
      link.href = `#${id}`;
      item.append(link);
      if (file.rows === undefined && file.columns === undefined) {
        item.className = "failed";
        item.append(element("span", "summary", ` failed: ${file.message}`));
        files.append(item);
        const section = element("section", "objtable-failure");
        heading(section, id, file.path);
        const message = element("p", "message");
        message.append(element("span", "error", file.error), document.createTextNode(": "), element("span", "reason", file.message));
        section.append(message);
        sections.append(section);
        return;
      }
      const data = new FileData(file.columns || columnsOfRows(file.rows));
      item.append(element("span", "summary", ` ${counted(data.count, "object", "objects")}`));
      files.append(item);
      const section = element("section", "objtable-file");
      heading(section, id, file.path);
      const mapHost = element("div", "map");
      section.append(mapHost);
      sections.append(section); // in the document before the map measures its width
      const filter = { group: -1 };
      const map = new MapView(data, mapHost, filter);
      section.append(legend(data), element("p", "map-note",
        "Arrows point along Orientation: 0° to the right (+x), angles turning counter-clockwise; y grows upwards " +
        `(arrows are drawn when at most ${SMALL_MARKERS.toLocaleString("en")} objects are in view). ` +
        "Wheel to zoom, drag to pan, hover or tap an object for its values."));
      new TableView(data, section, filter, () => { map.unpin(); map.draw(); });
      map.draw();
      section.objtableMap = map;
      mapHost.objtableMap = map;
      resized.observe(mapHost);
    }

    return {
      add,
      busy() { document.body.dataset.ready = "0"; },
      done() { document.body.dataset.ready = "1"; },
      // Where a row's marker is drawn, in client coordinates (null when it is
      // not on the map): lets tests and tools point at an object.
      locate(path, row) {
        const section = [...sections.children].find((node) => node.dataset.path === path && node.objtableMap);
        if (!section) return null;
        const map = section.objtableMap;
        if (!Number.isFinite(map.data.x[row]) || !Number.isFinite(map.data.y[row])) return null;
        const box = map.canvas.getBoundingClientRect();
        return { x: box.left + map.screenX(map.data.x[row]), y: box.top + map.screenY(map.data.y[row]) };
      },
    };
  }


  return { mount, decode, columnsOf, transfer, COLUMNS };
})();
