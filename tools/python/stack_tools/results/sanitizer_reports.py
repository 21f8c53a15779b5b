"""Turns the sanitizer report files of a test run into test results.

Usage: python3 -m stack_tools.results.sanitizer_reports LOG_DIR RESULT_XML

Every program of a sanitizer test run writes its AddressSanitizer,
LeakSanitizer or UndefinedBehaviorSanitizer report to LOG_DIR (log_path with
log_exe_name, one file per process). A report written after a test program
has saved its results (a leak or a use after free at exit) or by a node that
a rostest launched would otherwise go unnoticed: each report file becomes a
failed test case in RESULT_XML (a JUnit file that count_results counts),
named after the program and the report's summary line, and the reports are
printed. Without any report the file holds one passed case. Exit status 1
when there is a report.
"""

import os
import re
import sys
from xml.sax.saxutils import quoteattr

FRAME = re.compile(r"^\s*#\d+ ")


def summary_of(lines):
    for line in lines:
        if line.startswith("SUMMARY:"):
            return line.strip()
    for line in lines:
        if "ERROR:" in line or "runtime error:" in line:
            return line.strip()
    return lines[0].strip() if lines else "empty report"


def first_stack(lines, most=10):
    out = []
    for line in lines:
        if FRAME.match(line):
            out.append(line.strip())
            if len(out) >= most:
                break
        elif out:
            break
    return out


def program_of(file_name):
    # asan.<exe>.<pid> or ubsan.<exe>.<pid>
    parts = file_name.split(".")
    return ".".join(parts[1:-1]) if len(parts) >= 3 else file_name


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    log_dir, result_xml = argv[1], argv[2]
    reports = []
    if os.path.isdir(log_dir):
        for name in sorted(os.listdir(log_dir)):
            path = os.path.join(log_dir, name)
            if not os.path.isfile(path):
                continue
            with open(path, errors="replace") as f:
                lines = f.read().splitlines()
            error_lines = [l for l in lines if "ERROR:" in l or "runtime error:" in l]
            reports.append({"path": path, "program": program_of(name), "summary": summary_of(lines),
                            "error": error_lines[0].strip() if error_lines else "", "stack": first_stack(lines)})
    cases = []
    for r in reports:
        message = "\n".join([r["error"], r["summary"]] + r["stack"] + ["report: " + r["path"]])
        cases.append('<testcase classname="sanitizer" name=%s><failure message=%s/></testcase>' %
                     (quoteattr("%s: %s" % (r["program"], r["summary"])), quoteattr(message)))
        print("sanitizer report of %s (%s):" % (r["program"], r["path"]))
        print("\n".join("  " + l for l in [r["error"], r["summary"]] + r["stack"]))
    if not reports:
        cases.append('<testcase classname="sanitizer" name="no sanitizer report from any program"/>')
    os.makedirs(os.path.dirname(os.path.abspath(result_xml)), exist_ok=True)
    with open(result_xml, "w") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n<testsuite name="sanitizer_reports" tests="%d" '
                'failures="%d">\n%s\n</testsuite>\n' % (len(cases), len(reports), "\n".join(cases)))
    return 1 if reports else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
