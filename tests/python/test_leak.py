"""No leak: reading good and failing containers over and over leaves the
process's resident memory where it was."""

from __future__ import annotations

import os
import resource

import pytest

import objtable
from containers import container, container_of, document, rows_of


def _resident_bytes() -> int:
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * resource.getpagesize()


# AddressSanitizer keeps freed memory in quarantine, up to 256 MiB, before
# it is used again: resident memory then grows by design, whatever the module
# does. The normal run holds it flat.
@pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""), reason="resident memory is AddressSanitizer's")
def test_ten_thousand_reads_leave_rss_flat(write, tmp_path):
    good = container_of(rows_of(50))
    broken_document = container(document(rows_of(20), tail=b"<Object><Type>x</Typo></Object>"))
    rejected = good[:-4]
    paths = [write("good.qzf", good), write("doc.qzf", broken_document), write("rej.qzf", rejected), tmp_path / "missing"]

    def rounds(count: int) -> None:
        for i in range(count):
            kind = i % 6
            try:
                if kind == 0:
                    table = objtable.read(paths[0])
                    assert len(list(table)) == 50 and table[-1].name == "N49"
                    if i % 60 == 0:
                        assert len(table.to_pandas()) == 50
                elif kind == 1:
                    list(objtable.loads(bytearray(good), raw=True)[::2])
                elif kind == 5:
                    objtable.read_many(paths, workers=2)
                else:
                    objtable.read(paths[kind - 1])
            except objtable.DocumentError as error:
                assert len(error.objects) == 20
            except (objtable.ContainerError, FileNotFoundError):
                pass

    rounds(1000)  # allocators and caches settle
    before = _resident_bytes()
    rounds(10_000)
    grown = _resident_bytes() - before
    # A leak of one table per read would be tens of megabytes.
    assert grown < 2 * 1024 * 1024, f"resident memory grew by {grown} bytes"
