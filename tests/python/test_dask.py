"""The Dask reader on a local cluster of two worker processes, on loopback
only: 1,000 generated containers, some broken, give read_many's result,
also when a worker process is killed in the middle of the run."""

from __future__ import annotations

import os
import signal
import time

import dask
import pandas
import pytest
from dask.distributed import Client, LocalCluster, wait

import objtable
import objtable.dask
from containers import collection, container, document

TIMEOUT = 120  # seconds for any one wait on the cluster


@pytest.fixture(scope="module")
def paths(tmp_path_factory) -> list[str]:

    def broken(i, rows):
        if i % 97 == 5:
            return container(document(rows), format_magic=1)
        if i % 89 == 7:
            return container(document(rows, tail=b"<Object></Object>"))
        return None

    # Three paths name no file.
    files = collection(tmp_path_factory.mktemp("dask"), 1000, 12, broken, lambda i: i % 331 == 100)
    return [str(path) for path in files]


@pytest.fixture(scope="module")
def expected(paths) -> tuple[pandas.DataFrame, pandas.DataFrame]:
    """read_many's result as the two frames the Dask reader gives."""
    rows, failures = [], []
    for path, entry in zip(paths, objtable.read_many(paths)):
        if isinstance(entry, Exception):
            failures.append([path, type(entry).__name__, objtable.failure_message(entry)])
        else:
            rows.extend([path, *row] for row in entry)
    assert {error for _, error, _ in failures} == {"ContainerError", "DocumentError", "FileNotFoundError"}
    return (
        pandas.DataFrame(rows, columns=["path", *objtable.COLUMNS]),
        pandas.DataFrame(failures, columns=["path", "error", "message"]),
    )


@pytest.fixture(scope="module")
def client():
    env = {"PYTHONPATH": os.environ.get("PYTHONPATH", "")}
    with dask.config.set({"distributed.worker.daemon": False, "distributed.comm.timeouts.connect": "30s"}):
        cluster = LocalCluster(
            n_workers=2,
            threads_per_worker=1,
            processes=True,
            host="127.0.0.1",
            scheduler_port=0,
            dashboard_address=None,  # no dashboard; its HTTP server (health) on a free loopback port:
            scheduler_kwargs={"dashboard_address": "127.0.0.1:0"},
            worker_dashboard_address=None,
            env=env,
            timeout=TIMEOUT,
        )
        with cluster, Client(cluster, timeout=TIMEOUT) as client:
            yield client


def _flat(frame: pandas.DataFrame) -> pandas.DataFrame:
    return frame.reset_index(drop=True)


def test_frames_equal_read_many(client, paths, expected):
    frame, failures = objtable.dask.read(paths, files_per_partition=40)
    assert list(frame.columns) == ["path", *objtable.COLUMNS] and frame.npartitions == 25
    got_frame, got_failures = client.compute([frame, failures], sync=False)
    pandas.testing.assert_frame_equal(_flat(got_frame.result(timeout=TIMEOUT)), expected[0])
    pandas.testing.assert_frame_equal(_flat(got_failures.result(timeout=TIMEOUT)), expected[1])
    alone = client.compute(objtable.dask.read_frame(paths[:50], npartitions=3)).result(timeout=TIMEOUT)
    pandas.testing.assert_frame_equal(_flat(alone), _flat(expected[0][expected[0].path.isin(paths[:50])]))


def test_a_killed_worker_does_not_change_the_result(client, paths, expected):
    frame, failures = objtable.dask.read(paths, files_per_partition=5)
    parts = frame.to_delayed() + failures.to_delayed()
    futures = client.compute(parts)
    pids = client.run(os.getpid)
    victim = sorted(pids.values())[0]
    deadline = time.monotonic() + TIMEOUT
    while sum(future.done() for future in futures) < 20 and time.monotonic() < deadline:
        time.sleep(0.005)
    os.kill(victim, signal.SIGKILL)
    assert sum(future.done() for future in futures) < len(futures)  # killed in the middle of the run
    wait(futures, timeout=TIMEOUT)
    results = client.gather(futures)
    pandas.testing.assert_frame_equal(_flat(pandas.concat(results[: frame.npartitions])), expected[0])
    pandas.testing.assert_frame_equal(_flat(pandas.concat(results[frame.npartitions :])), expected[1])
    deadline = time.monotonic() + TIMEOUT
    while victim in client.run(os.getpid).values() and time.monotonic() < deadline:
        time.sleep(0.1)
    assert victim not in client.run(os.getpid).values()  # the worker really went


def test_numeric_dtypes_and_indexes_per_partition(client, paths, expected):
    frame, failures = objtable.dask.read(paths[:200], files_per_partition=30, numeric=True, unescape=True)
    assert frame._meta["Type"].dtype == "category" and frame._meta["Player"].dtype == pandas.Int64Dtype()
    assert frame._meta["PosX"].dtype == "float64" and frame._meta["Name"].dtype == object
    parts = client.gather(client.compute(frame.to_delayed() + failures.to_delayed()))
    frames, failure_parts = parts[: frame.npartitions], parts[frame.npartitions :]
    for part in frames + failure_parts:
        assert part.index.tolist() == list(range(len(part)))  # each from 0, as read_csv's partitions
    for part in frames:
        assert list(part.dtypes.map(str)) == ["object", "category", "float64", "float64", "float64", "Int64", "object"]
        assert list(part["Type"].cat.categories) == sorted(set(part["Type"].astype(object)))
    local, local_failures = objtable.read_frame(paths[:200], numeric=True, unescape=True, errors="return")
    whole = pandas.concat([part.astype({"Type": object}) for part in frames], ignore_index=True)
    pandas.testing.assert_frame_equal(whole, local.astype({"Type": object}))
    pandas.testing.assert_frame_equal(_flat(pandas.concat(failure_parts)), local_failures)


def test_partitions_one_way_only(paths):
    with pytest.raises(ValueError, match="not both"):
        objtable.dask.read(paths, npartitions=2, files_per_partition=3)
    assert objtable.dask.read_frame(paths[0]).npartitions == 1
