"""Benchmark of the Python module against the tool and the Python peer,
side by side in one run, every figure a whole process (start-up included).

- objtable.read of the 1,000,000-object file against the tool on it: median
  wall and peak resident memory (targets: at most 1.3 times the tool's wall,
  at most the tool's peak + 32 MiB for the interpreter).
- 10,000 one-object files: objtable.read_many with 2 workers in one process
  against `find DIR -name '*.qzf' -print0 | xargs -0 -P2 -n1 objtable`
  (target: at least 5 times faster).
- Table.to_pandas() of the 1,000,000 objects: its own time inside the
  process, and the process's peak memory.
- A fresh process running objtable.read(p).to_pandas(numeric=True)
  against the tool piped into pandas.read_csv (which infers numbers) on the
  1,000,000-object file: wall at most 0.65 times the pipe's, process peak
  at most 256 MiB.
- In one process on that file: to_pandas(numeric=True) at most 0.3 times
  the time of read itself, to_pandas() (strings) at most that time.
- read_frame on the 10,000 one-object files, strings and numeric=True: at
  most 1.5 times read_many on the same files, in one process.
- objtable.dask.read_frame(numeric=True) over 1,000 one-object files on a
  2-worker LocalCluster: reported.
- objtable.read, and read with every row made, against the peer
  (bench/python_peer.py: zlib and ElementTree) on 1,000, 100,000 and
  1,000,000 objects: the ratios.

Programs run interleaved (A B A B ...) and the median over the rounds is
reported. Peak memory is wait4's ru_maxrss of one run, taken through the
peak_rss launcher (a child of this interpreter would report at least the
interpreter's own peak).

    python3 bench/python_bench.py --bin build-bench [--rounds 5] [--smoke]

The build must hold the tool, the module (-DOBJTABLE_PYTHON=ON) and the
benchmark programs (-DOBJTABLE_BENCH=ON); bench/run.sh makes it.
"""

from __future__ import annotations

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

PYTHON = "/usr/bin/python3"  # Debian's, which the module is built for
HERE = os.path.dirname(os.path.abspath(__file__))

READ = "import sys, objtable; objtable.read(sys.argv[1])"
READ_ROWS = "import sys, objtable; sum(1 for row in objtable.read(sys.argv[1]))"
READ_MANY = (
    "import os, sys, objtable; d = sys.argv[1]; "
    "paths = [os.path.join(d, n) for n in os.listdir(d) if n.endswith('.qzf')]; "
    "assert all(isinstance(t, objtable.Table) for t in objtable.read_many(paths, workers=2))"
)
TO_PANDAS = (
    "import sys, time, objtable; import pandas; t = objtable.read(sys.argv[1]); "
    "start = time.perf_counter(); frame = t.to_pandas(); elapsed = time.perf_counter() - start; "
    "sys.stderr.write(f'{elapsed}\\n')"
)

NUMERIC_FRAME = "import sys, objtable; objtable.read(sys.argv[1]).to_pandas(numeric=True)"
READ_CSV = "import sys, pandas; pandas.read_csv(sys.stdin)"
# In one process: read, to_pandas(numeric=True) and to_pandas(), each timed
# alone, ROUNDS times; the medians as "read numeric strings" seconds.
IN_PROCESS = """
import statistics, sys, time, objtable, pandas
times = {"read": [], "numeric": [], "strings": []}
for _ in range(int(sys.argv[2])):
    start = time.perf_counter(); table = objtable.read(sys.argv[1]); times["read"].append(time.perf_counter() - start)
    start = time.perf_counter(); table.to_pandas(numeric=True); times["numeric"].append(time.perf_counter() - start)
    start = time.perf_counter(); table.to_pandas(); times["strings"].append(time.perf_counter() - start)
    del table
print(*(statistics.median(times[k]) for k in ("read", "numeric", "strings")))
"""
# In one process on a folder: read_many, read_frame and read_frame(numeric=True)
# interleaved, ROUNDS times, 2 threads each; the medians.
MANY_FRAMES = """
import os, statistics, sys, time, objtable, pandas
d = sys.argv[1]
paths = sorted(os.path.join(d, n) for n in os.listdir(d) if n.endswith(".qzf"))
runs = {
    "read_many": lambda: objtable.read_many(paths, 2),
    "read_frame": lambda: objtable.read_frame(paths, 2),
    "numeric": lambda: objtable.read_frame(paths, 2, numeric=True),
}
times = {k: [] for k in runs}
for _ in range(int(sys.argv[2])):
    for k, run in runs.items():
        start = time.perf_counter(); run(); times[k].append(time.perf_counter() - start)
print(*(statistics.median(times[k]) for k in runs))
"""
DASK_FRAME = """
import os, sys, time, dask, objtable, objtable.dask
from dask.distributed import Client, LocalCluster
d = sys.argv[1]
paths = sorted(os.path.join(d, n) for n in os.listdir(d) if n.endswith(".qzf"))[:1000]
if __name__ == "__main__":
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, Client(cluster):
        walls = []
        for _ in range(int(sys.argv[2])):
            start = time.perf_counter()
            frame = objtable.dask.read_frame(paths, numeric=True, files_per_partition=64).compute()
            walls.append(time.perf_counter() - start)
        assert len(frame) == len(paths)
        start = time.perf_counter(); objtable.read_frame(paths, 2, numeric=True); local = time.perf_counter() - start
        print(sorted(walls)[len(walls) // 2], local)
"""


def run_once(launcher: str, argv: list[str], env: dict[str, str]) -> tuple[float, float, str]:
    """One run through the peak_rss launcher, standard output thrown away:
    wall seconds (the launcher's start adds well under a millisecond), peak
    resident MiB and the run's standard error."""
    start = time.perf_counter()
    done = subprocess.run([launcher, *argv], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, check=False)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"{argv[:4]} failed with status {done.returncode}: {done.stderr[-500:]!r}")
    return elapsed, int(done.stdout.strip()) / 1024, done.stderr.decode()


def compare(launcher: str, programs: dict[str, list[str]], rounds: int, env: dict[str, str]):
    """Interleaved rounds: each program's median wall and largest peak."""
    times: dict[str, list[float]] = {name: [] for name in programs}
    peaks: dict[str, float] = {name: 0.0 for name in programs}
    for _ in range(rounds):
        for name, argv in programs.items():
            wall, peak, _ = run_once(launcher, argv, env)
            times[name].append(wall)
            peaks[name] = max(peaks[name], peak)
    return {name: statistics.median(value) for name, value in times.items()}, peaks


def one_object_files(data: str, count: int) -> str:
    folder = os.path.join(data, f"one-object-{count}")
    if not os.path.isdir(folder) or len(os.listdir(folder)) != count:
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        source = os.path.join(data, "objects-1.qzf")
        for i in range(count):
            shutil.copyfile(source, os.path.join(folder, f"f{i:05}.qzf"))
    return folder


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", required=True, help="build folder with objtable, python/ and bench/")
    parser.add_argument("--data", help="folder of the containers (default BIN/data)")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--peer-rounds", type=int, default=1, help="rounds of the peer on the largest file")
    parser.add_argument("--smoke", action="store_true", help="small files, one round: no timing claims")
    parser.add_argument("--no-dask", action="store_true", help="leave out the LocalCluster run")
    parser.add_argument("--no-peer", action="store_true", help="leave out the runs against the Python peer")
    args = parser.parse_args()

    data = args.data or os.path.join(args.bin, "data")
    os.makedirs(data, exist_ok=True)
    sizes = [1, 1000] if args.smoke else [1, 1000, 100000, 1000000]
    for n in sizes:
        if not os.path.exists(os.path.join(data, f"objects-{n}.qzf")):
            subprocess.run([os.path.join(args.bin, "bench", "make_bench_containers"), data, str(n)], check=True)
    rounds = 1 if args.smoke else args.rounds
    many = one_object_files(data, 100 if args.smoke else 10000)
    large = os.path.join(data, f"objects-{sizes[-1]}.qzf")

    env = {**os.environ, "PYTHONPATH": os.path.join(os.path.abspath(args.bin), "python")}
    launcher = os.path.join(args.bin, "bench", "peak_rss")
    tool = os.path.join(args.bin, "objtable")
    rows = []

    def row(what: str, median: float, peak: float | None, note: str) -> None:
        peak_text = f"{peak:.1f}" if peak is not None else ""
        rows.append(f"| {what} | {median * 1000:.1f} | {peak_text} | {note} |")

    # 1. objtable.read against the tool on the largest file.
    programs = {"tool": [tool, large], "read": [PYTHON, "-c", READ, large]}
    medians, peaks = compare(launcher, programs, rounds, env)
    tool_wall, read_wall = medians["tool"], medians["read"]
    name = os.path.basename(large)
    row(f"tool, {name}", tool_wall, peaks["tool"], "")
    row(
        f"objtable.read, {name}",
        read_wall,
        peaks["read"],
        f"{read_wall / tool_wall:.2f}x the tool's wall (target <= 1.3); "
        f"peak tool + {peaks['read'] - peaks['tool']:.1f} MiB (target <= 32)",
    )

    # 2. Many one-object files: one process with read_many, or a process per file.
    count = len(os.listdir(many))
    xargs = f"find {many} -name '*.qzf' -print0 | xargs -0 -P2 -n1 {tool} > /dev/null"
    programs = {"read_many": [PYTHON, "-c", READ_MANY, many], "xargs": ["/bin/sh", "-c", xargs]}
    medians, peaks = compare(launcher, programs, max(1, min(rounds, 3)), env)
    many_wall, xargs_wall = medians["read_many"], medians["xargs"]
    row(f"find \\| xargs -0 -P2 -n1 objtable, {count} files", xargs_wall, None, "")
    row(
        f"objtable.read_many(workers=2), {count} files",
        many_wall,
        peaks["read_many"],
        f"{xargs_wall / many_wall:.1f}x faster (target >= 5)",
    )

    # 3. to_pandas of the largest table: its own time, the process's peak.
    runs = [run_once(launcher, [PYTHON, "-c", TO_PANDAS, large], env) for _ in range(rounds)]
    own = statistics.median(float(stderr.split()[-1]) for _, _, stderr in runs)
    peak = max(peak for _, peak, _ in runs)
    row(f"Table.to_pandas(), {name}", own, peak, "the call alone; peak of the whole process (read + frame)")

    # 4. A fresh process's numeric frame against the tool piped into pandas.read_csv.
    pipe = f"{tool} {large} | {PYTHON} -c '{READ_CSV}'"
    programs = {"pipe": ["/bin/sh", "-c", pipe], "numeric": [PYTHON, "-c", NUMERIC_FRAME, large]}
    medians, peaks = compare(launcher, programs, rounds, env)
    row(f"tool \\| pandas.read_csv, {name}", medians["pipe"], peaks["pipe"], "")
    row(
        f"objtable.read(p).to_pandas(numeric=True), fresh process, {name}",
        medians["numeric"],
        peaks["numeric"],
        f"{medians['numeric'] / medians['pipe']:.2f}x the pipe's wall (target <= 0.65); peak target <= 256 MiB",
    )

    # 5. In one process: the frames against read itself.
    done = subprocess.run([PYTHON, "-c", IN_PROCESS, large, str(rounds)], capture_output=True, text=True, env=env, check=True)
    read_time, numeric_time, strings_time = map(float, done.stdout.split())
    row(f"objtable.read, in process, {name}", read_time, None, "")
    row(f"to_pandas(numeric=True), in process, {name}", numeric_time, None, f"{numeric_time / read_time:.2f}x read (target <= 0.3)")
    row(f"to_pandas(), in process, {name}", strings_time, None, f"{strings_time / read_time:.2f}x read (target <= 1)")

    # 6. One frame from many small files against read_many on them.
    done = subprocess.run([PYTHON, "-c", MANY_FRAMES, many, str(rounds)], capture_output=True, text=True, env=env, check=True)
    many_time, frame_time, numeric_many = map(float, done.stdout.split())
    row(f"read_many(workers=2), {count} files, in process", many_time, None, "")
    row(f"read_frame(workers=2), {count} files", frame_time, None, f"{frame_time / many_time:.2f}x read_many (target <= 1.5)")
    row(
        f"read_frame(workers=2, numeric=True), {count} files",
        numeric_many,
        None,
        f"{numeric_many / many_time:.2f}x read_many (target <= 1.5)",
    )

    # 7. Dask on a local cluster of two worker processes.
    if not args.no_dask:
        done = subprocess.run(
            [PYTHON, "-c", DASK_FRAME, many, str(max(1, min(rounds, 3)))], capture_output=True, text=True, env=env, check=True
        )
        dask_wall, local_wall = map(float, done.stdout.split()[-2:])
        files = min(count, 1000)
        row(f"objtable.dask.read_frame(numeric=True).compute(), {files} files, 2-worker LocalCluster", dask_wall, None,
            f"report; read_frame in one process: {local_wall * 1000:.1f} ms")

    # 4. Against the Python peer.
    peer = os.path.join(HERE, "python_peer.py")
    for n in [] if args.no_peer else sizes[1:]:
        path = os.path.join(data, f"objects-{n}.qzf")
        programs = {
            "peer": [PYTHON, peer, path],
            "read": [PYTHON, "-c", READ, path],
            "rows": [PYTHON, "-c", READ_ROWS, path],
        }
        medians, peaks = compare(launcher, programs, args.peer_rounds if n >= 1000000 else rounds, env)
        label = os.path.basename(path)
        row(f"python_peer.py, {label}", medians["peer"], peaks["peer"], "")
        row(f"objtable.read, {label}", medians["read"], peaks["read"], f"peer / this: {medians['peer'] / medians['read']:.1f}")
        row(
            f"objtable.read + every row made, {label}",
            medians["rows"],
            peaks["rows"],
            f"peer / this: {medians['peer'] / medians['rows']:.1f}",
        )

    print("| what | median wall (ms) | peak RSS (MiB) | against the target or the peer |")
    print("|---|---|---|---|")
    print("\n".join(rows))
    if args.smoke:
        print("python benchmark smoke run passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
