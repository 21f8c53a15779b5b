"""What memcheck reports: a table on the terminal, a JSON summary and a
JUnit file whose failures ./run test counts."""
import json
import os
from xml.sax.saxutils import quoteattr

from stack_tools.memcheck.valgrind import clean

def describe(report):
    lines = []
    if report.get("problem"):
        lines.append(report["problem"])
    for e in report["errors"][:10]:
        lines.append("%s: %s" % (e["kind"], e["what"]))
        lines.extend("    at " + s for s in e["stack"])
    if len(report["errors"]) > 10:
        lines.append("... %d more errors in %s" % (len(report["errors"]) - 10, report.get("xml")))
    return lines


def write_junit(path, reports, setups):
    cases = []
    for r in reports:
        body = "" if clean(r) else "<failure message=%s/>" % quoteattr("\n".join(describe(r)))
        cases.append('<testcase classname="memcheck" name=%s>%s</testcase>' % (quoteattr(r["program"]), body))
    for s in setups:
        body = "" if not s["problems"] else "<failure message=%s/>" % quoteattr("\n".join(s["problems"]))
        cases.append('<testcase classname="memcheck" name=%s>%s</testcase>' %
                     (quoteattr(s["setup"] + " exercised"), body))
    failures = sum(1 for c in cases if "<failure" in c)
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n<testsuite name="memcheck" tests="%d" failures="%d">\n%s\n'
                '</testsuite>\n' % (len(cases), failures, "\n".join(cases)))


def print_table(reports, setups):
    header = ["program", "invalid reads", "invalid writes", "other errors", "definite leaks", "result"]
    rows = [[r["program"], str(r.get("invalid_read", "-")), str(r.get("invalid_write", "-")),
             str(r.get("other_errors", "-")),
             "%d blocks / %d bytes" % (r.get("definite_leak_blocks", 0), r.get("definite_leak_bytes", 0)),
             "clean" if clean(r) else "FAILED"] for r in reports]
    widths = [max(len(h), *(len(row[i]) for row in rows)) if rows else len(h) for i, h in enumerate(header)]
    print("  ".join(h.ljust(w) for h, w in zip(header, widths)))
    print("  ".join("-" * w for w in widths))
    for row in rows:
        print("  ".join(c.ljust(w) for c, w in zip(row, widths)))
    for s in setups:
        print("setup %s: %s; first messages after %s s, then %.0f s listened%s" % (
            s["setup"], ", ".join("%s %d" % kv for kv in s["topics"].items()) or "no topic counts",
            "%.0f" % s["startup_s"] if s["startup_s"] is not None else "-", s["listened_s"] or 0,
            "" if not s["problems"] else "; FAILED: " + "; ".join(s["problems"])))
    for r in reports:
        if not clean(r):
            print("\n%s FAILED:" % r["program"])
            print("\n".join("  " + line for line in describe(r)))


def write_results(out, junit, reports, setups):
    """Table, summary.json and the JUnit file; the failed entries."""
    print_table(reports, setups)
    with open(os.path.join(out, "summary.json"), "w") as f:
        json.dump({"reports": reports, "setups": setups}, f, indent=2)
    if junit:
        write_junit(junit, reports, setups)
    return [r for r in reports if not clean(r)] + [s for s in setups if s["problems"]]
