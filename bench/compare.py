"""Side-by-side timing of objtable, the floor, the streaming limit and the
peers on the same files.

Programs run interleaved (A B C A B C ...); for each the median wall time,
its ratios to the floor's and to the streaming limit's medians in the same
run, and the peak resident memory are reported, with the size of the table
objtable writes beside it. Peak memory is wait4's ru_maxrss, taken by the
small peak_rss launcher: a child started from this interpreter would report
at least the interpreter's own peak.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time


def run_once(argv):
    """Wall seconds of one run, output discarded."""
    with open(os.devnull, "wb") as sink:
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, sink.fileno(), 1)])
        _, status, _ = os.wait4(pid, 0)
        elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv} failed with status {status}")
    return elapsed


def peak_rss_kib(launcher, argv):
    """Peak resident memory of one run: wait4's ru_maxrss, as the launcher
    reports it."""
    result = subprocess.run([launcher] + argv, stdout=subprocess.PIPE, check=True, text=True)
    return int(result.stdout.strip())


def output_of(argv):
    return subprocess.run(argv, stdout=subprocess.PIPE, check=True).stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="folder with objtable, floor and pugixml_peer")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--startup-runs", type=int, default=200)
    parser.add_argument("--no-python", action="store_true")
    parser.add_argument("--markdown", action="store_true")
    parser.add_argument("--extra", action="append", default=[], metavar="NAME=PROGRAM",
                        help="another build of objtable to time beside the rest (an earlier reader), checked to "
                             "write the same table")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()

    here = os.path.dirname(os.path.abspath(__file__))
    launcher = os.path.join(args.bin, "bench", "peak_rss")
    programs = {
        "floor": [os.path.join(args.bin, "bench", "floor")],
        "stream-limit": [os.path.join(args.bin, "bench", "stream_limit")],
        "document-out": [os.path.join(args.bin, "bench", "document_out")],
        "check": [os.path.join(args.bin, "bench", "check_file")],
        "pugixml": [os.path.join(args.bin, "bench", "pugixml_peer")],
        "python": [sys.executable, os.path.join(here, "python_peer.py")],
        "objtable": [os.path.join(args.bin, "objtable")],
    }
    if args.no_python:
        del programs["python"]
    for extra in args.extra:
        name, program = extra.split("=", 1)
        programs[name] = [program]

    rows = []
    tables = {}
    for path in args.files:
        ours = output_of(programs["objtable"] + [path])
        theirs = output_of(programs["pugixml"] + [path])
        if ours != theirs:
            sys.exit(f"objtable and the pugixml peer disagree on {path}; not timing")
        for extra in args.extra:
            name = extra.split("=", 1)[0]
            if output_of(programs[name] + [path]) != ours:
                sys.exit(f"objtable and {name} disagree on {path}; not timing")
        tables[os.path.basename(path)] = len(ours)
        times = {name: [] for name in programs}
        peaks = {name: 0 for name in programs}
        for _ in range(args.rounds):
            for name, argv in programs.items():
                times[name].append(run_once(argv + [path]))
        for name, argv in programs.items():
            peaks[name] = peak_rss_kib(launcher, argv + [path])
        floor = statistics.median(times["floor"])
        limit = statistics.median(times["stream-limit"])
        for name in programs:
            median = statistics.median(times[name])
            rows.append((os.path.basename(path), name, median * 1000, median / floor, median / limit,
                         peaks[name] / 1024))

    startup = None
    if args.startup_runs:
        smallest = args.files[0]
        totals = {"floor": [], "objtable": []}
        for _ in range(3):
            for name in totals:
                argv = programs[name] + [smallest]
                start = time.perf_counter()
                for _ in range(args.startup_runs):
                    run_once(argv)
                totals[name].append(time.perf_counter() - start)
        startup = {name: statistics.median(t) for name, t in totals.items()}

    if args.markdown:
        print("| file | program | median wall (ms) | ÷ floor | ÷ stream limit | peak RSS (MiB) | table (MiB) |")
        print("|---|---|---:|---:|---:|---:|---:|")
        for file, name, ms, ratio, to_limit, mib in rows:
            table = f"{tables[file] / 2**20:.1f}" if name == "objtable" else ""
            print(f"| {file} | {name} | {ms:.1f} | {ratio:.2f} | {to_limit:.2f} | {mib:.1f} | {table} |")
    else:
        print(f"{'file':<24} {'program':<13} {'median ms':>10} {'x floor':>8} {'x limit':>8} {'peak MiB':>9} "
              f"{'table MiB':>10}")
        for file, name, ms, ratio, to_limit, mib in rows:
            table = f"{tables[file] / 2**20:.1f}" if name == "objtable" else ""
            print(f"{file:<24} {name:<13} {ms:>10.1f} {ratio:>8.2f} {to_limit:>8.2f} {mib:>9.1f} {table:>10}")
    if startup:
        n = args.startup_runs
        print()
        print(f"startup on {os.path.basename(args.files[0])}: {n} runs of objtable {startup['objtable']*1000:.0f} ms, "
              f"{n} runs of the floor {startup['floor']*1000:.0f} ms, ratio {startup['objtable']/startup['floor']:.2f}")


if __name__ == "__main__":
    main()
