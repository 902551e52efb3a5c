"""Start-up of whole processes, measured side by side on one small file.

The programs run in turn (A B C A B C ...), each run's output discarded, so
that a change in the machine's load falls on all of them alike. For each:
the wall time and the processor time (user + system, from wait4) per run,
and their ratios to the first program's, over all the runs and as the
median over blocks of 100 turns. On a shared machine the processor time is
the steadier of the two.

    python3 bench/startup.py FILE NAME=PROGRAM [NAME=PROGRAM ...] [--runs N]
"""
import argparse
import os
import statistics
import sys
import time

BLOCK = 100


def run_once(program, path, sink):
    """Wall seconds and processor seconds of one run."""
    start = time.perf_counter()
    pid = os.posix_spawn(program, [program, path], os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, sink, 1)])
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{program} {path} failed with status {status}")
    return wall, usage.ru_utime + usage.ru_stime


def block_sums(values):
    return [sum(values[i:i + BLOCK]) for i in range(0, len(values), BLOCK)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("programs", nargs="+", metavar="NAME=PROGRAM")
    parser.add_argument("--runs", type=int, default=1000, help="runs of each program")
    args = parser.parse_args()
    programs = [entry.split("=", 1) for entry in args.programs]

    wall = {name: [] for name, _ in programs}
    cpu = {name: [] for name, _ in programs}
    sink = os.open(os.devnull, os.O_WRONLY)
    for _ in range(args.runs):
        for name, program in programs:
            w, c = run_once(program, args.file, sink)
            wall[name].append(w)
            cpu[name].append(c)

    first = programs[0][0]
    print(f"{args.runs} runs each on {os.path.basename(args.file)}, in turn; ratios to {first}")
    print("| program | wall (ms/run) | ÷ | median of blocks | processor (ms/run) | ÷ | median of blocks |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for name, _ in programs:
        row = [name]
        for measure in (wall, cpu):
            mine, theirs = measure[name], measure[first]
            blocks = [a / b for a, b in zip(block_sums(mine), block_sums(theirs))]
            row += [f"{sum(mine) / args.runs * 1000:.3f}", f"{sum(mine) / sum(theirs):.3f}",
                    f"{statistics.median(blocks):.3f}"]
        print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    main()
