"""The page as text, without a browser: the embedded data cannot end its
script element and decodes back to the values, the policy's hashes are the
inline code's, and python3 -m objtable --html's statuses."""

from __future__ import annotations

import base64
import hashlib
import json
import os
import pathlib
import re
import subprocess
import sys

import objtable
import pytest
from objtable import _page, report
from containers import container, container_of, document

ENV = {**os.environ, "PYTHONPATH": os.path.dirname(os.path.dirname(os.path.abspath(objtable.__file__)))}
TRICKY = [
    (b"a&b>c", b"1", b"2", b"3", b"4", b"x\xe2\x80\xa8y\xe2\x80\xa9z"),
    (b"&lt;/script&gt;", b"1", b"2", b"3", b"4", b"\xff\xfe bad \xc3"),
]


def data_of(page: str) -> str:
    (data,) = re.findall(r'<script type="application/json" id="objtable-data">(.*?)</script>', page, re.S)
    return data


def test_the_data_cannot_close_its_element_and_reads_back(write):
    path = write("tricky.qzf", container_of(TRICKY))
    page = report.page([(str(path), objtable.read(path))])
    data = data_of(page)
    assert not set(data) & {"<", ">", "&", "\u2028", "\u2029"}
    assert json.loads(data) == [
        {
            "path": str(path),
            "rows": [
                ["a&b>c", "1", "2", "3", "4", "x\u2028y\u2029z"],
                ["&lt;/script&gt;", "1", "2", "3", "4", "\ufffd\ufffd bad \ufffd"],
            ],
        }
    ]


def test_raw_tables_and_failures_as_data(write):
    good = write("good.qzf", container_of(TRICKY))
    bad = write("bad.qzf", container(document(TRICKY), format_magic=1))
    entries = [("good", objtable.read(good, raw=True)), ("bad", objtable.read_many([bad])[0])]
    files = json.loads(data_of(report.page(entries)))
    assert files[0]["rows"][1][5] == "\ufffd\ufffd bad \ufffd"
    assert files[1] == {"path": "bad", "error": "ContainerError", "message": "container rejected: header check failed: format magic"}


def test_a_path_with_any_lone_surrogate_is_shown_not_raised(write):
    table = objtable.read(write("p.qzf", container_of(TRICKY)))
    for path, shown in [("\udcff.qzf", "\ufffd.qzf"), ("\ud800.qzf", "\ufffd.qzf"), ("a\udfffb\udc80", "a\ufffdb\ufffd")]:
        page = report.page([(path, table)], title=path)
        assert json.loads(data_of(page))[0]["path"] == shown
        assert f"<title>{shown}</title>" in page


def test_the_policy_allows_exactly_the_inline_code_by_hash(write):
    page = report.page([("p", objtable.read(write("p.qzf", container_of(TRICKY))))])
    (policy,) = re.findall(r'<meta http-equiv="Content-Security-Policy" content="([^"]*)">', page)
    directives = dict(part.strip().split(" ", 1) for part in policy.split(";"))

    def hashes(sources: list[str]) -> str:
        return " ".join("'sha256-%s'" % base64.b64encode(hashlib.sha256(s.encode()).digest()).decode() for s in sources)

    assert directives["default-src"] == "'none'"
    assert directives["script-src"] == hashes(re.findall(r"<script>(.*?)</script>", page, re.S))
    assert directives["style-src"] == hashes(re.findall(r"<style>(.*?)</style>", page, re.S))
    assert "http" not in page.replace("http-equiv", "")  # no address anywhere to fetch


def test_the_page_inlines_every_view_file_in_the_lists_order(write):
    view = pathlib.Path(__file__).resolve().parents[2] / "web" / "view"
    listed = (view / "scripts.txt").read_text().split()
    assert sorted(listed) == sorted(path.name for path in view.glob("*.js"))
    page = report.page([("p", objtable.read(write("p.qzf", container_of(TRICKY))))])
    places = [page.find((view / name).read_text()) for name in listed]
    assert -1 not in places and places == sorted(places)


@pytest.mark.parametrize("text", ["a</script>b", "a</STYLE", "<!-- a"])
def test_a_source_that_would_end_its_element_is_refused(text):
    with pytest.raises(ValueError, match="would break the page"):
        _page.inline(text, "view.js")


def run(*args: str, cwd, input: bytes = b"") -> subprocess.CompletedProcess[bytes]:
    return subprocess.run(
        [sys.executable, "-m", "objtable", *args], capture_output=True, timeout=60, env=ENV, cwd=cwd, input=input
    )


def test_the_command_writes_the_page_and_says_what_failed(tmp_path):
    (tmp_path / "good.qzf").write_bytes(container_of(TRICKY))
    done = run("--html", "out.html", "good.qzf", cwd=tmp_path)
    assert (done.returncode, done.stdout, done.stderr) == (0, b"", b"")
    assert [file["path"] for file in json.loads(data_of((tmp_path / "out.html").read_text()))] == ["good.qzf"]

    done = run("--html", "out.html", "good.qzf", "gone.qzf", cwd=tmp_path)
    assert (done.returncode, done.stdout) == (1, b"")
    assert done.stderr == b"objtable: gone.qzf: could not open file: No such file or directory\n"
    assert len(json.loads(data_of((tmp_path / "out.html").read_text()))) == 2

    done = run("--html", "no/such/dir/out.html", "good.qzf", cwd=tmp_path)
    assert done.returncode == 1 and done.stderr.startswith(b"objtable: could not write no/such/dir/out.html: ")

    done = run("--html", "out.html", "-", cwd=tmp_path, input=(tmp_path / "good.qzf").read_bytes())
    assert done.returncode == 0
    assert [file["path"] for file in json.loads(data_of((tmp_path / "out.html").read_text()))] == ["-"]

    for other in (["--json"], ["--output-dir", "d"], ["--numeric"], ["--unescape"]):
        done = run("--html", "out.html", *other, "good.qzf", cwd=tmp_path)
        assert done.returncode == 2 and b"--html" in done.stderr
