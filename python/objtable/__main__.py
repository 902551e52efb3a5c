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
- A FILE holding *, ? or [ that names no existing file is a glob pattern
  (quoted, so that the shell leaves it; ** recursive), read in sorted
  order; one that matches nothing is a failure naming it. With a pattern
  the table has its Path column however many files it matches.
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

--compare BEFORE AFTER writes what changed between two maps instead, the
rows of objtable.compare (kind,before,after,field,old,new) as CSV or, with
--json, JSON lines; its status is 0 when the maps are equal, 1 when they
differ, 2 for bad usage or a file that does not read (as diff has it).

--html OUT.html writes one self-contained HTML page instead: the files'
maps and tables, and each failed file with its reason (also on standard
error, and the status is 1 as above).

--document FILE writes the file's document, the XML its payload inflates
to, byte for byte, to standard output; with --output-dir each FILE's goes
to DIR/<name>.xml instead. --pack OUT.qzf DOCUMENT packs a document (as
--document writes it, edited or not) into a new container OUT.qzf (--like
CONTAINER keeps that container's header fields, --level N the zlib level,
default 6). A document the reader would fail on is refused, nothing
written: "objtable: DOC.xml:LINE:COLUMN: reason (object K)", status 1.

--check FILE... checks containers and --check-document DOC... documents (a
container's inflated text, as --document writes it): every place where
this reader reads the map otherwise than a standard XML reader would, one
line each on standard output, "PATH:LINE:COLUMN: error|warning: MESSAGE
[KIND] (object K)" (no object outside the object list), as compilers write
them and editors jump to; with --json one JSON object a line (keys path,
severity, kind, offset, line, column, object, excerpt, message). Exit
status 1 when any file has an error or cannot be read, else 0 (warnings
alone: 0).

Every file the command writes is saved whole or not at all: written to a
temporary file beside it, flushed, then moved over the old one.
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

from . import _internals, _objtable

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import IO, Any, Callable, Iterable, Iterator, Sequence

_BATCH = 64  # files read together on the thread pool; bounds what is held at once


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="python3 -m objtable",
        description="Write the object tables of container files as CSV (RFC 4180) or JSON lines. "
        "With several files, one table with a Path column first.",
        epilog="Exit status: 0 every file was read, 1 a file failed (one line on standard error each), "
        "2 bad usage.",
    )
    parser.add_argument(
        "files", nargs="*", metavar="FILE", help="container files to read (or glob patterns, quoted; - standard input)"
    )
    parser.add_argument("--json", action="store_true", help="write JSON lines instead of CSV")
    parser.add_argument(
        "--output-dir",
        metavar="DIR",
        help="write one file per input into DIR (NAME.csv or NAME.jsonl, after the input's base name)",
    )
    parser.add_argument(
        "--html", metavar="OUT.html", help="write one self-contained HTML page of the files' maps and tables to OUT.html"
    )
    parser.add_argument(
        "--compare",
        nargs=2,
        metavar=("BEFORE", "AFTER"),
        help="write what changed between two maps (status 0 equal, 1 different, 2 trouble)",
    )
    parser.add_argument(
        "--document",
        action="store_true",
        help="write each FILE's document (the XML inside) instead of its table: to standard output, "
        "or DIR/NAME.xml with --output-dir",
    )
    parser.add_argument(
        "--pack",
        metavar="OUT.qzf",
        help="pack the one DOCUMENT given as FILE into the new container OUT.qzf; refused, with the fault's "
        "line and column, when the reader would fail on it",
    )
    parser.add_argument("--like", metavar="CONTAINER", help="with --pack: keep this container's header fields")
    parser.add_argument(
        "--level", type=int, choices=range(10), metavar="N", help="with --pack: the zlib level, 0-9 (default 6)"
    )
    checks = parser.add_mutually_exclusive_group()
    checks.add_argument(
        "--check", action="store_true", help="check the container files for what this reader reads otherwise"
    )
    checks.add_argument("--check-document", action="store_true", help="check document files (inflated) for the same")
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
        self._keys = ("Path", *_internals.COLUMNS) if with_path else _internals.COLUMNS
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
    if isinstance(data, _objtable.IntegerValues):
        return [None if missing else value for value, missing in zip(data.values.tolist(), data.mask.tolist())]
    if isinstance(data, _objtable.CategoryValues):
        return [data.categories[code] for code in data.codes.tolist()]
    values: list[Any] = data.tolist()
    if data.dtype.kind == "f":
        # Not a number: an empty field; JSON has no infinity either.
        keep = math.isfinite if as_json else (lambda value: not math.isnan(value))
        values = [value if keep(value) else None for value in values]
    return values


def _converted_rows(table: objtable.Table, numeric: bool, unescape: bool, as_json: bool) -> Iterator[Sequence[Any]]:
    columns = _objtable.frame_columns([table], None, numeric, unescape)
    return zip(*(_column_values(columns[name], as_json) for name in _internals.COLUMNS))


def _read_standard_input() -> objtable.Table | Exception:
    try:
        return objtable.loads(sys.stdin.buffer.read())
    except (objtable.Error, OSError) as error:
        return error


def _expanded(args: argparse.Namespace) -> bool:
    """Puts the files the arguments name in args.files, patterns expanded,
    and reports each pattern that matches nothing; False when one did not."""
    args.with_path = len(args.files) > 1
    paths: list[str] = []
    all_matched = True
    for argument in args.files:
        if argument == "-":
            paths.append(argument)
            continue
        try:
            found = objtable.expand_paths(argument)
        except FileNotFoundError:
            _fail(argument, "no file matches the pattern")
            all_matched = False
            continue
        if len(found) != 1 or found[0] != argument:
            args.with_path = True
        paths.extend(str(path) for path in found)
    args.files = paths
    return all_matched


def _tables(args: argparse.Namespace) -> Iterator[tuple[str, objtable.Table | Exception]]:
    paths: list[str] = args.files
    reporter = _internals.Reporter(True if args.progress else None, len(paths))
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
    with_path: bool = args.with_path
    writer = _Writer(stdout, args, with_path)
    all_read = True
    for path, table in _tables(args):
        if isinstance(table, Exception):
            stdout.flush()  # the rows so far before the error line, for a reader of both streams
            _fail(path, _internals.located_reason(table))
            all_read = False
            continue
        writer.write(table, path if with_path else None)
    stdout.flush()
    stdout.detach()
    return all_read


def _documents(args: argparse.Namespace) -> Iterator[tuple[str, bytes | Exception]]:
    for path in args.files:
        try:
            yield path, objtable.loads_document(sys.stdin.buffer.read()) if path == "-" else objtable.read_document(path)
        except (objtable.Error, OSError) as error:
            yield path, error


def _table_bytes(args: argparse.Namespace, table: objtable.Table) -> bytes:
    binary = io.BytesIO()
    stream = _text_stream(binary)
    _Writer(stream, args, False).write(table, None)
    stream.flush()
    return binary.getvalue()


def _to_directory(args: argparse.Namespace) -> bool:
    try:
        os.makedirs(args.output_dir, exist_ok=True)
    except OSError as error:
        _fail(args.output_dir, f"could not create the output directory: {error.strerror or error}")
        return False
    entries: Iterable[tuple[str, Any]]
    if args.document:
        suffix, entries = ".xml", _documents(args)
    else:
        suffix, entries = (".jsonl" if args.json else ".csv"), _tables(args)
    written: set[str] = set()
    all_read = True
    for path, entry in entries:
        stem = "stdin" if path == "-" else os.path.splitext(os.path.basename(os.path.normpath(path)))[0]
        name = stem + suffix
        if isinstance(entry, Exception):
            _fail(path, _internals.located_reason(entry))
            all_read = False
        elif name in written:
            _fail(path, f"another input already wrote {name}")
            all_read = False
        else:
            target = os.path.join(args.output_dir, name)
            try:
                objtable._replace_file(target, entry if isinstance(entry, bytes) else _table_bytes(args, entry))
            except OSError as error:
                _fail(path, f"could not write {target}: {error.strerror}")
                all_read = False
            written.add(name)
    return all_read


def _document_to_stdout(args: argparse.Namespace) -> bool:
    for path, entry in _documents(args):
        if isinstance(entry, Exception):
            _fail(path, _internals.located_reason(entry))
            return False
        sys.stdout.buffer.write(entry)
        sys.stdout.buffer.flush()
    return True


def _pack(args: argparse.Namespace) -> bool:
    source: str = args.files[0]
    try:
        if source == "-":
            document = sys.stdin.buffer.read()
        else:
            with open(source, "rb") as file:
                document = file.read()
    except OSError as error:
        _fail(source, f"could not open file: {error.strerror or error}")
        return False
    try:
        data = objtable.pack(document, like=args.like, level=6 if args.level is None else args.level, check=True)
    except objtable.DocumentError as error:
        where = f" (object {error.object})" if error.object is not None else ""
        _fail(f"{os.fsdecode(source)}:{error.line}:{error.column}", f"{error.args[0]}{where}")
        return False
    except OSError as error:
        _fail(args.like, f"could not open file: {error.strerror or error}")
        return False
    except ValueError as error:
        _fail(args.like if args.like is not None else source, str(error))
        return False
    try:
        objtable._replace_file(args.pack, data)
    except OSError as error:
        _fail(args.pack, f"could not write: {error.strerror or error}")
        return False
    return True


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
            _fail(path, _internals.located_reason(entry))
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
            result = _objtable.check_bytes(sys.stdin.buffer.read())
            if isinstance(result, _objtable._Failure):
                raise _internals.failure_exception(result, None)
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
            _fail(path, _internals.located_reason(findings))
            clean = False
            continue
        name = "stdin" if path == "-" else os.fsdecode(path)
        for f in findings:
            if f.severity == "error":
                clean = False
            if args.json:
                stdout.write(json.dumps({"path": name, **f._asdict()}, ensure_ascii=False) + "\n")
            else:
                place = "" if f.object is None else f" (object {f.object})"
                stdout.write(f"{name}:{f.line}:{f.column}: {f.severity}: {f.message} [{f.kind}]{place}\n")
    stdout.flush()
    stdout.detach()
    return clean


def _compare(args: argparse.Namespace) -> int:
    """--compare: 0 the maps are equal, 1 they differ, 2 one did not read."""
    tables: list[objtable.Table] = []
    for path in args.compare:
        try:
            entry = _read_standard_input() if path == "-" else objtable.read(path)
        except (objtable.Error, OSError) as error:
            entry = error
        if isinstance(entry, Exception):
            _fail(path, objtable.failure_message(entry))
            return 2
        tables.append(entry)
    columns = _objtable.compare(tables[0], tables[1])
    names = _internals.DIFFERENCE_COLUMNS
    rows = zip(*(columns[name] for name in names))
    stdout = _text_stream(sys.stdout.buffer)
    if args.json:
        for row in rows:
            stdout.write(json.dumps(dict(zip(names, row)), ensure_ascii=False) + "\n")
    else:
        writer = csv.writer(stdout, lineterminator="\r\n")
        writer.writerow(names)
        writer.writerows(rows)
    stdout.flush()
    stdout.detach()
    return 1 if columns["kind"] else 0


def _check_usage(parser: argparse.ArgumentParser, args: argparse.Namespace) -> None:
    if args.workers is not None and args.workers < 1:
        parser.error("--workers must be at least 1")
    if args.html is not None and (args.json or args.output_dir or args.numeric or args.unescape or args.document):
        parser.error("--html writes a page: it takes none of --json, --output-dir, --numeric, --unescape, --document")
    if args.document and (args.json or args.numeric or args.unescape):
        parser.error("--document writes documents: it takes none of --json, --numeric, --unescape")
    if (args.check or args.check_document) and (
        args.html or args.output_dir or args.numeric or args.unescape or args.document or args.pack is not None
    ):
        parser.error(
            "--check and --check-document print findings: they take none of --html, --output-dir, --numeric, "
            "--unescape, --document, --pack"
        )
    if args.pack is None and (args.like is not None or args.level is not None):
        parser.error("--like and --level go with --pack")
    if args.pack is not None:
        if len(args.files) != 1:
            parser.error("--pack takes one DOCUMENT")
        if args.json or args.output_dir or args.html or args.document or args.numeric or args.unescape:
            parser.error("--pack writes one container: it takes only --like and --level")


def _check_optional(args: argparse.Namespace) -> None:
    """Bad usage (status 2), before any file is read: an option whose
    package is not installed, named with the extra that brings it."""
    import importlib.util

    if (args.numeric or args.unescape) and importlib.util.find_spec("numpy") is None:
        _parser().error(str(_internals.missing_package("numpy", "numeric", "python3-numpy", "--numeric and --unescape")))
    if args.progress and importlib.util.find_spec("tqdm") is None:
        _parser().error(str(_internals.missing_package("tqdm", "progress", "python3-tqdm", "--progress")))


def main(argv: list[str] | None = None) -> int:
    """Run the command; returns its exit status."""
    parser = _parser()
    args = parser.parse_args(argv)
    if args.compare is not None:
        others = (args.files, args.output_dir, args.html, args.numeric, args.unescape, args.progress, args.document)
        if any(others) or args.pack is not None:
            parser.error("--compare takes two maps and no other FILE, and of the options only --json")
        return _writing(lambda: _compare(args), 2)
    if not args.files:
        parser.error("the following arguments are required: FILE")
    _check_usage(parser, args)
    _check_optional(args)
    if args.pack is not None:
        return 0 if _pack(args) else 1
    all_matched = _expanded(args)
    if args.document and len(args.files) > 1 and not args.output_dir:
        parser.error("--document writes one document to standard output: give one FILE, or --output-dir")
    if not args.files:
        return 1
    if args.html is not None:
        return 0 if _to_page(args) and all_matched else 1

    def tables_or_documents() -> int:
        if args.check or args.check_document:
            return 0 if _to_check(args) and all_matched else 1
        if args.output_dir:
            done = _to_directory(args)
        else:
            done = _document_to_stdout(args) if args.document else _to_stdout(args)
        return 0 if done and all_matched else 1

    return _writing(tables_or_documents, 1)


def _writing(run: Callable[[], int], failed: int) -> int:
    """run()'s status, or `failed` when the output could not be written."""
    try:
        return run()
    except BrokenPipeError:
        # The reader went away: say nothing more, and keep the interpreter's
        # own flush at exit from failing again.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return failed
    except OSError as error:
        sys.stderr.write(f"objtable: could not write the output: {error.strerror or error}\n")
        return failed


if __name__ == "__main__":
    sys.exit(main())
