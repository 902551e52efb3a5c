// objtable page view: a list of files at the top, then per file its map and
// its table side by side (the table below on a narrow window). Plain browser JavaScript with no dependency and no build step:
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
  const { FileData, SHAPES } = ObjtableFileData;
  const { ViewState } = ObjtableViewState;
  const { MapView, ARROWS_MAX } = ObjtableMapView;
  const { TableView } = ObjtableTableView;

  // The players' (or types') colours and shapes, with their counts.
  function legend(data, state, list) {
    const byType = state.colourBy === "type";
    const counts = byType ? data.typeCounts : data.playerCounts;
    list.replaceChildren();
    state.keys().forEach((key, g) => {
      const item = element("li");
      const swatch = element("span", `swatch ${SHAPES[data.shape(g)]}`);
      swatch.dataset.shape = SHAPES[data.shape(g)];
      swatch.style.backgroundColor = data.colour(g);
      const label = byType ? decode(key) || "(no type)" : `Player ${decode(key)}`;
      item.append(swatch, element("span", "", `${label} (${counts[g].toLocaleString("en")})`));
      list.append(item);
    });
    const unplaced = data.count - data.placed;
    if (unplaced > 0) {
      list.append(element("li", "unplaced", `${counted(unplaced, "object", "objects")} not on the map: position not a number`));
    }
  }

  // Colour by player or by type.
  function colouring(state) {
    const label = element("label", "colour-by", "Colour by ");
    const choice = element("select");
    for (const [value, text] of [["player", "Player"], ["type", "Type"]]) {
      const option = element("option", "", text);
      option.value = value;
      choice.append(option);
    }
    choice.addEventListener("change", () => state.colour(choice.value));
    label.append(choice);
    return label;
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
      const panes = element("div", "panes");
      const mapPane = element("div", "map-pane"), tablePane = element("div", "table-pane");
      const state = new ViewState(data);
      const bar = element("div", "map-bar");
      bar.append(colouring(state));
      const mapHost = element("div", "map");
      mapPane.append(bar, mapHost);
      panes.append(mapPane, tablePane);
      section.append(panes);
      sections.append(section); // in the document before the map measures its size
      const map = new MapView(data, mapHost, state);
      const key = element("ul", "legend");
      legend(data, state, key);
      state.on("colour", () => legend(state.data, state, key));
      state.on("data", () => legend(state.data, state, key));
      mapPane.append(key, element("p", "map-note",
        "Arrows point along Orientation: 0° to the right (+x), angles turning counter-clockwise; y grows upwards " +
        `(arrows are drawn when at most ${ARROWS_MAX.toLocaleString("en")} objects are in view). ` +
        "Wheel to zoom, drag to pan, hover an object for its values, click it or its row to select it."));
      const table = new TableView(data, tablePane, state);
      map.draw();
      section.objtableMap = map;
      section.objtableTable = table; // for the editor (editor.js)
      mapHost.objtableMap = map;
      resized.observe(mapHost);
    }

    function mapOf(path) {
      const section = [...sections.children].find((node) => node.dataset.path === path && node.objtableMap);
      return section ? section.objtableMap : null;
    }

    return {
      add,
      busy() { document.body.dataset.ready = "0"; },
      done() { document.body.dataset.ready = "1"; },
      // Where a row's marker is drawn, in client coordinates (null when it is
      // not on the map): lets tests and tools point at an object.
      locate(path, row) {
        const map = mapOf(path);
        if (!map || !Number.isFinite(map.data.x[row]) || !Number.isFinite(map.data.y[row])) return null;
        const box = map.canvas.getBoundingClientRect();
        return { x: box.left + map.screenX(map.data.x[row]), y: box.top + map.screenY(map.data.y[row]) };
      },
      // What the map drew last: how many objects in its view, and whether
      // their arrows.
      drawn(path) {
        const map = mapOf(path);
        return map ? { objects: map.drawn, arrows: map.arrowsDrawn } : null;
      },
    };
  }


  return { mount, decode, columnsOf, transfer, COLUMNS };
})();
