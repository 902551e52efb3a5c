"""python3 -m objtable: the tables of container files as CSV or JSON lines.

The companion of the objtable tool, which stays byte-exact and one file at
a time: this command takes several files, quotes its CSV (RFC 4180, through
the csv module), reports failures on standard error and says by its status
whether every file was read.

Output:
- One FILE: its table, the header line Type,PosX,PosY,Orientation,Player,Name
  first, each line ended by CR LF as RFC 4180 has it.
- Several FILEs: one table with a Path column first (the path as given), one
  header line, the files' rows in the order given; a single CSV any reader
  takes whole.
- --json: one JSON object a line (keys Type ... Name, and Path when several
  files are given), each ended by LF.
- --output-dir DIR: one file per input, DIR/<input's name without its last
  extension>.csv (or .jsonl; standard input is "stdin"), with no Path
  column; nothing on standard output. A second input with the same name
  fails rather than overwrite the first one's file.
- --numeric: PosX, PosY and Orientation as numbers (in CSV the shortest
  text that reads back the same float: 96.0, inf), Player as an integer, a
  value that is not one as an empty field (JSON: null, and null for an
  infinity too). --unescape decodes entity and character references first.
- FILE "-" is one container read from standard input.
- --progress: a bar on standard error (needs tqdm).
- Values are written as the document holds them: bytes that are not UTF-8
  come out unchanged (surrogateescape), in CSV and in JSON alike.

A file that cannot be read adds no rows (not even the objects before a
document's fault) and one line to standard error: "objtable: PATH: reason";
a document error's reason ends in where the fault is: "(line L, column C,
object K)", the object the 0-based index of the one being read (none
before the object list).
Exit status: 0 when every file was read, 1 when any failed (or the output
could not be written), 2 for bad usage.

--html OUT.html writes one self-contained HTML page instead: the files'
maps and tables, and each failed file with its reason (also on standard
error, and the status is 1 as above).

--check FILE... checks containers and --check-document DOC... documents (a
container's inflated text): every place where this reader reads the map
otherwise than a standard XML reader would, one line each on standard
output, "PATH:LINE:COLUMN: error|warning: MESSAGE [KIND] (object K)" (no
object outside the object list), as compilers write them and editors jump
to; with --json one JSON object a line (keys path, severity, kind, offset,
line, column, object, excerpt, message). Exit status 1 when any file has an
error or cannot be read, else 0 (warnings alone: 0).
"""

from __future__ import annotations

import argparse
import csv
import io
import json
import math
import os
import sys

import objtable

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import IO, Any, Iterable, Iterator, Sequence

_BATCH = 64  # files read together on the thread pool; bounds what is held at once


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="python3 -m objtable",
        description="Write the object tables of container files as CSV (RFC 4180) or JSON lines. "
        "With several files, one table with a Path column first.",
        epilog="Exit status: 0 every file was read, 1 a file failed (one line on standard error each), "
        "2 bad usage.",
    )
    parser.add_argument("files", nargs="+", metavar="FILE", help="container files to read")
    parser.add_argument("--json", action="store_true", help="write JSON lines instead of CSV")
    parser.add_argument(
        "--output-dir",
        metavar="DIR",
        help="write one file per input into DIR (NAME.csv or NAME.jsonl, after the input's base name)",
    )
    parser.add_argument(
        "--html", metavar="OUT.html", help="write one self-contained HTML page of the files' maps and tables to OUT.html"
    )
    checks = parser.add_mutually_exclusive_group()
    checks.add_argument(
        "--check", action="store_true", help="check the container files for what this reader reads otherwise"
    )
    checks.add_argument(
        "--check-document", action="store_true", help="check document files (inflated) for the same"
    )
    parser.add_argument("--workers", type=int, default=None, metavar="N", help="threads reading files (default: CPUs)")
    parser.add_argument(
        "--numeric",
        action="store_true",
        help="positions and orientation as numbers, Player as an integer; empty (JSON null) where not one",
    )
    parser.add_argument("--unescape", action="store_true", help="decode entity and character references in values")
    parser.add_argument("--progress", action="store_true", help="show a progress bar on standard error (needs tqdm)")
    parser.add_argument("--version", action="version", version=f"objtable {objtable.__version__}")
    return parser


def _text_stream(binary: IO[bytes]) -> io.TextIOWrapper:
    # newline="": the csv module writes its own CR LF; surrogateescape: bytes
    # that are not UTF-8 go out as they came in.
    return io.TextIOWrapper(binary, encoding="utf-8", errors="surrogateescape", newline="", write_through=False)


class _Writer:
    """Rows of one output: CSV or JSON lines, with or without a Path column."""

    def __init__(self, stream: io.TextIOWrapper, args: argparse.Namespace, with_path: bool) -> None:
        self._stream = stream
        self._json: bool = args.json
        self._numeric: bool = args.numeric
        self._unescape: bool = args.unescape
        as_json = self._json
        self._keys = ("Path", *objtable.COLUMNS) if with_path else objtable.COLUMNS
        if not as_json:
            self._csv = csv.writer(stream, lineterminator="\r\n")
            self._csv.writerow(self._keys)

    def write(self, table: objtable.Table, path: str | None) -> None:
        rows: Iterator[Sequence[Any]] = iter(table)
        if self._numeric or self._unescape:
            rows = _converted_rows(table, self._numeric, self._unescape, self._json)
        if path is not None:
            rows = ((path, *row) for row in rows)
        if self._json:
            for row in rows:
                self._stream.write(json.dumps(dict(zip(self._keys, row)), ensure_ascii=False) + "\n")
        else:
            self._csv.writerows(rows)


def _column_values(data: Any, as_json: bool) -> list[Any]:
    if isinstance(data, tuple):
        kind, first, second = data
        if kind == "integer":
            return [None if missing else value for value, missing in zip(first.tolist(), second.tolist())]
        categories = list(second)
        return [categories[code] for code in first.tolist()]
    values: list[Any] = data.tolist()
    if data.dtype.kind == "f":
        # Not a number: an empty field; JSON has no infinity either.
        keep = math.isfinite if as_json else (lambda value: not math.isnan(value))
        values = [value if keep(value) else None for value in values]
    return values


def _converted_rows(table: objtable.Table, numeric: bool, unescape: bool, as_json: bool) -> Iterator[Sequence[Any]]:
    columns = objtable._objtable.frame_columns([table], None, numeric, unescape)
    return zip(*(_column_values(columns[name], as_json) for name in objtable.COLUMNS))


def _read_standard_input() -> objtable.Table | Exception:
    try:
        return objtable.loads(sys.stdin.buffer.read())
    except (objtable.Error, OSError) as error:
        return error


def _tables(args: argparse.Namespace) -> Iterator[tuple[str, objtable.Table | Exception]]:
    paths: list[str] = args.files
    reporter = objtable._Reporter(True if args.progress else None, len(paths))
    try:
        for start in range(0, len(paths), _BATCH):
            batch = paths[start : start + _BATCH]
            files = [path for path in batch if path != "-"]
            read = iter(objtable.read_many(files, workers=args.workers))
            for path in batch:
                yield path, _read_standard_input() if path == "-" else next(read)
            if reporter.call is not None:
                reporter.call(start + len(batch), len(paths))
    finally:
        reporter.close()


def _fail(path: str, reason: str) -> None:
    sys.stderr.write(f"objtable: {os.fsdecode(path)}: {reason}\n")
    sys.stderr.flush()


def _to_stdout(args: argparse.Namespace) -> bool:
    stdout = _text_stream(sys.stdout.buffer)
    with_path = len(args.files) > 1
    writer = _Writer(stdout, args, with_path)
    all_read = True
    for path, table in _tables(args):
        if isinstance(table, Exception):
            stdout.flush()  # the rows so far before the error line, for a reader of both streams
            _fail(path, objtable._located_reason(table))
            all_read = False
            continue
        writer.write(table, path if with_path else None)
    stdout.flush()
    stdout.detach()
    return all_read


def _to_directory(args: argparse.Namespace) -> bool:
    try:
        os.makedirs(args.output_dir, exist_ok=True)
    except OSError as error:
        _fail(args.output_dir, f"could not create the output directory: {error.strerror or error}")
        return False
    suffix = ".jsonl" if args.json else ".csv"
    written: set[str] = set()
    all_read = True
    for path, table in _tables(args):
        stem = "stdin" if path == "-" else os.path.splitext(os.path.basename(os.path.normpath(path)))[0]
        name = stem + suffix
        if isinstance(table, Exception):
            _fail(path, objtable._located_reason(table))
            all_read = False
        elif name in written:
            _fail(path, f"another input already wrote {name}")
            all_read = False
        else:
            target = os.path.join(args.output_dir, name)
            try:
                with open(target, "wb") as binary, _text_stream(binary) as stream:
                    _Writer(stream, args, False).write(table, None)
            except OSError as error:
                _fail(path, f"could not write {target}: {error.strerror}")
                all_read = False
            written.add(name)
    return all_read


def _to_page(args: argparse.Namespace) -> bool:
    from objtable import report

    entries = list(_tables(args))
    try:
        report.write(args.html, entries)
    except OSError as error:
        sys.stderr.write(f"objtable: could not write {args.html}: {error.strerror or error}\n")
        return False
    all_read = True
    for path, entry in entries:
        if isinstance(entry, Exception):
            _fail(path, objtable._located_reason(entry))
            all_read = False
    return all_read


def _findings(path: str, documents: bool) -> list[objtable.Finding] | Exception:
    try:
        if documents:
            if path == "-":
                return objtable.check_document(sys.stdin.buffer.read())
            with open(path, "rb") as file:
                return objtable.check_document(file.read())
        if path == "-":
            result = objtable._objtable.check_bytes(sys.stdin.buffer.read())
            if isinstance(result, objtable._objtable._Failure):
                raise objtable._failure_exception(result, None)
            return [objtable.Finding(*finding) for finding in result]
        return objtable.check(path)
    except (objtable.Error, OSError) as error:
        return error


def _to_check(args: argparse.Namespace) -> bool:
    stdout = _text_stream(sys.stdout.buffer)
    clean = True
    for path in args.files:
        findings = _findings(path, args.check_document)
        if isinstance(findings, Exception):
            stdout.flush()
            _fail(path, objtable._located_reason(findings))
            clean = False
            continue
        name = "stdin" if path == "-" else os.fsdecode(path)
        for f in findings:
            if f.severity == "error":
                clean = False
            if args.json:
                record = {"path": name, **f._asdict()}
                stdout.write(json.dumps(record, ensure_ascii=False) + "\n")
            else:
                place = "" if f.object is None else f" (object {f.object})"
                stdout.write(f"{name}:{f.line}:{f.column}: {f.severity}: {f.message} [{f.kind}]{place}\n")
    stdout.flush()
    stdout.detach()
    return clean


def main(argv: list[str] | None = None) -> int:
    """Run the command; returns its exit status."""
    args = _parser().parse_args(argv)
    if args.workers is not None and args.workers < 1:
        _parser().error("--workers must be at least 1")
    if args.html is not None and (args.json or args.output_dir or args.numeric or args.unescape):
        _parser().error("--html writes a page: it takes none of --json, --output-dir, --numeric, --unescape")
    checking = args.check or args.check_document
    if checking and (args.html or args.output_dir or args.numeric or args.unescape):
        _parser().error("--check and --check-document print findings: they take none of --html, --output-dir, --numeric, --unescape")
    if args.html is not None:
        return 0 if _to_page(args) else 1
    if checking:
        try:
            return 0 if _to_check(args) else 1
        except BrokenPipeError:
            os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
            return 1
    try:
        return 0 if (_to_directory(args) if args.output_dir else _to_stdout(args)) else 1
    except BrokenPipeError:
        # The reader went away: say nothing more, and keep the interpreter's
        # own flush at exit from failing again.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 1
    except OSError as error:
        sys.stderr.write(f"objtable: could not write the output: {error.strerror or error}\n")
        return 1


if __name__ == "__main__":
    sys.exit(main())
