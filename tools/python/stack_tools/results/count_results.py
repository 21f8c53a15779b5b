"""Count test cases in catkin's result files and print "N passed, M failed".

Unit tests leave gtest-*.xml. A rostest leaves rosunit-*.xml with the cases
of the gtest node it ran and rostest-*.xml with one case per test node; the
latter is counted only for its failures (a node that crashed or timed out),
so a passing node is not counted twice. A test program that crashed before
writing its file leaves MISSING-*.xml. Exit status 1 when anything failed, when
the build failed, or when no result was found at all.
"""
import os
import sys
import xml.etree.ElementTree as ET

COUNTED_PREFIXES = ("gtest-", "rosunit-", "rostest-", "MISSING-", "pytest-", "nosetests-", "script-")


def cases_of(path):
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as err:
        return [(os.path.basename(path), "failed", "unreadable result file: %s" % err)]
    out = []
    for case in root.iter("testcase"):
        name = "%s.%s" % (case.get("classname", ""), case.get("name", ""))
        if case.find("failure") is not None or case.find("error") is not None:
            out.append((name, "failed", ""))
        elif case.find("skipped") is not None or case.get("status") == "notrun":
            out.append((name, "skipped", ""))
        else:
            out.append((name, "passed", ""))
    if not out and (root.get("failures", "0") != "0" or root.get("errors", "0") != "0"):
        out.append((os.path.basename(path), "failed", "suite reported errors without test cases"))
    return out


def main(argv):
    build_failed = "--build-failed" in argv
    dirs = [a for a in argv if not a.startswith("--")]
    passed = failed = skipped = 0
    failures = []
    for d in dirs:
        for base, _, files in os.walk(d):
            for f in sorted(files):
                if not f.endswith(".xml") or not f.startswith(COUNTED_PREFIXES):
                    continue
                path = os.path.join(base, f)
                for name, status, why in cases_of(path):
                    if f.startswith("rostest-") and status != "failed":
                        continue
                    if status == "passed":
                        passed += 1
                    elif status == "skipped":
                        skipped += 1
                    else:
                        failed += 1
                        where = os.path.basename(os.path.dirname(os.path.dirname(os.path.abspath(d))))
                        failures.append("%s %s: %s %s" % (where, os.path.relpath(path, d), name, why))
    for f in failures:
        print("FAILED " + f)
    if build_failed:
        print("the build failed: tests of packages that did not build were not run")
        failed += 1
    if passed + failed == 0:
        print("no test results found")
        failed = 1
    line = "%d passed, %d failed" % (passed, failed)
    if skipped:
        line += ", %d skipped" % skipped
    print(line)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
