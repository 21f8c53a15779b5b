"""Runs every benchmark program of a build and prints one table.

Usage: python3 -m stack_tools.results.bench_report BUILD_DIR [ARGS...]

Every Google Benchmark program named perf_* (or bench_*) under BUILD_DIR/devel/lib/*/ is run with
--benchmark_format=json (ARGS are passed on, e.g. --benchmark_filter=getPath).
One row per benchmark: the user counters median_us, p99_us and iters where the
program reports them (per-call timing and solver iterations), otherwise Google
Benchmark's real_time as the median. A row named .../fast whose program also
has .../literal shows the speed-up of the median against it. The table is
written as JSON to reports/bench/<UTC timestamp>/bench.json as well.
Exits non-zero when a program fails or prints no valid JSON.
"""

import datetime
import glob
import json
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))))
UNIT_TO_US = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
# A program that hangs must not hold up the others' figures for ever.
PROGRAM_TIMEOUT_S = int(os.environ.get("BENCH_PROGRAM_TIMEOUT", "1800"))


def is_benchmark_program(path):
    """True for a program linked with Google Benchmark (Debian ships it only as
    libbenchmark.so, named in the program's dynamic section). Other bench_*
    programs (the simulator bench node, tests of the bench setup) need a ROS
    master and would wait for one for ever."""
    try:
        with open(path, "rb") as f:
            return b"libbenchmark.so" in f.read()
    except OSError:
        return False


def find_programs(build_dir):
    """(Google Benchmark programs, other perf_*/bench_* executables left out)."""
    found = []
    for name in ("perf_*", "bench_*"):
        pattern = os.path.join(build_dir, "devel", "lib", "*", name)
        found += [p for p in glob.glob(pattern) if os.path.isfile(p) and os.access(p, os.X_OK)]
    found = sorted(found)
    return [p for p in found if is_benchmark_program(p)], [p for p in found if not is_benchmark_program(p)]


def run_program(path, args):
    """Returns (benchmarks list, context dict, error text or None)."""
    try:
        done = subprocess.run([path, "--benchmark_format=json"] + args, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True, check=False, timeout=PROGRAM_TIMEOUT_S)
    except OSError as e:
        return [], {}, "cannot run: %s" % e
    except subprocess.TimeoutExpired:
        return [], {}, "still running after %d s, stopped" % PROGRAM_TIMEOUT_S
    if done.returncode != 0:
        tail = done.stderr.strip().splitlines()[-3:]
        return [], {}, "exit status %d: %s" % (done.returncode, " / ".join(tail))
    if not done.stdout.strip() and "Failed to match any benchmarks" in done.stderr:
        return [], {}, None  # ARGS filtered every benchmark of this program out
    try:
        data = json.loads(done.stdout)
    except ValueError as e:
        return [], {}, "output is not JSON (%s)" % e
    return data.get("benchmarks", []), data.get("context", {}), None


def row_of(program, bench):
    unit = UNIT_TO_US.get(bench.get("time_unit", "ns"), 1e-3)
    median = bench.get("median_us")
    source = "median_us"
    if median is None and "real_time" in bench:
        median = bench["real_time"] * unit
        source = "real_time"
    return {
        "program": program,
        "benchmark": bench.get("name", "?"),
        "median_us": median,
        "median_source": source,
        "p99_us": bench.get("p99_us"),
        "iters": bench.get("iters"),
        "runs": bench.get("iterations"),
    }


def add_speedups(rows):
    medians = {(r["program"], r["benchmark"]): r["median_us"] for r in rows}
    for r in rows:
        r["speedup_vs_literal"] = None
        name = r["benchmark"]
        if name.endswith("/fast"):
            literal = medians.get((r["program"], name[: -len("/fast")] + "/literal"))
            if literal and r["median_us"]:
                r["speedup_vs_literal"] = literal / r["median_us"]


def fmt(value, pattern):
    return "-" if value is None else pattern % value


def fmt_us(value):
    # Three decimals, or three significant digits below 0.1 us (a relayed message takes nanoseconds).
    return fmt(value, "%.3f" if value is None or abs(value) >= 0.1 else "%.3g")


def print_table(rows):
    header = ["program", "benchmark", "median_us", "p99_us", "iters", "runs", "vs literal"]
    lines = [[r["program"], r["benchmark"],
              fmt_us(r["median_us"]) + ("" if r["median_source"] == "median_us" else " (real_time)"),
              fmt_us(r["p99_us"]), fmt(r["iters"], "%.1f"), fmt(r["runs"], "%d"),
              fmt(r["speedup_vs_literal"], "%.1fx")] for r in rows]
    widths = [max(len(h), *(len(l[i]) for l in lines)) if lines else len(h) for i, h in enumerate(header)]
    sep = "  "
    print(sep.join(h.ljust(w) for h, w in zip(header, widths)))
    print(sep.join("-" * w for w in widths))
    for l in lines:
        print(sep.join(c.ljust(w) if i < 2 else c.rjust(w) for i, (c, w) in enumerate(zip(l, widths))))


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    build_dir, args = argv[1], argv[2:]
    programs, others = find_programs(build_dir)
    for path in others:
        print("bench: %s is no Google Benchmark program, left out" % os.path.basename(path), file=sys.stderr)
    if not programs:
        print("bench: no perf_* or bench_* program under %s/devel/lib" % build_dir, file=sys.stderr)
        return 1
    rows, failures, contexts = [], [], {}
    for path in programs:
        name = os.path.basename(path)
        print("bench: running %s" % name, file=sys.stderr, flush=True)
        benchmarks, context, error = run_program(path, args)
        if error:
            failures.append({"program": name, "error": error})
            print("bench: %s FAILED: %s" % (name, error), file=sys.stderr)
            continue
        contexts[name] = context
        rows.extend(row_of(name, b) for b in benchmarks)
    add_speedups(rows)
    print_table(rows)

    stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y%m%dT%H%M%SZ")
    out_dir = os.path.join(ROOT, "reports", "bench", stamp)
    os.makedirs(out_dir, exist_ok=True)
    out = os.path.join(out_dir, "bench.json")
    with open(out, "w") as f:
        json.dump({"created_utc": stamp, "build_dir": os.path.abspath(build_dir), "args": args, "rows": rows,
                   "failures": failures, "contexts": contexts}, f, indent=2)
    print("bench: table written to %s" % os.path.relpath(out, ROOT), file=sys.stderr)
    for f in failures:
        print("bench: %s failed: %s" % (f["program"], f["error"]), file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
