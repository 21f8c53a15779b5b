"""valgrind memcheck of one program: the command line, the reading of its
XML report, and the check that valgrind and the reader still find planted
errors (so that a clean table cannot come from a check that saw nothing)."""
import os
import subprocess
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))))
SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ros.supp")  # when there is one


def valgrind_command(xml_file):
    cmd = ["valgrind", "--tool=memcheck", "--leak-check=full", "--show-leak-kinds=definite",
           "--errors-for-leak-kinds=definite", "--num-callers=24", "--xml=yes", "--xml-file=" + xml_file]
    if os.path.exists(SUPPRESSIONS):
        cmd.append("--suppressions=" + SUPPRESSIONS)
    return cmd


def frame_text(frame):
    fn = frame.findtext("fn") or frame.findtext("obj") or frame.findtext("ip") or "?"
    where = frame.findtext("file")
    if where:
        fn += " (%s:%s)" % (where, frame.findtext("line") or "?")
    return fn


def read_report(xml_file):
    """The errors of one valgrind XML report, and whether the run completed."""
    result = {"xml": xml_file, "complete": False, "invalid_read": 0, "invalid_write": 0, "other_errors": 0,
              "definite_leak_blocks": 0, "definite_leak_bytes": 0, "errors": []}
    try:
        root = ET.parse(xml_file).getroot()
    except (ET.ParseError, OSError) as err:
        result["problem"] = "valgrind report unreadable or cut short (%s): the program was killed before " \
                            "its leak check" % err
        return result
    if "FINISHED" not in [s.findtext("state") for s in root.findall("status")]:
        result["problem"] = "valgrind report has no end: the program did not finish"
        return result
    result["complete"] = True
    for error in root.findall("error"):
        kind = error.findtext("kind") or "?"
        what = error.findtext("what") or error.findtext("xwhat/text") or ""
        first_stack = error.find("stack")
        stack = [] if first_stack is None else [frame_text(f) for f in first_stack.findall("frame")[:8]]
        if kind == "InvalidRead":
            result["invalid_read"] += 1
        elif kind == "InvalidWrite":
            result["invalid_write"] += 1
        elif kind == "Leak_DefinitelyLost":
            result["definite_leak_blocks"] += int(error.findtext("xwhat/leakedblocks") or 0)
            result["definite_leak_bytes"] += int(error.findtext("xwhat/leakedbytes") or 0)
        elif kind.startswith("Leak_"):
            continue  # only definite leaks are reported (--show-leak-kinds=definite)
        else:
            result["other_errors"] += 1
        result["errors"].append({"kind": kind, "what": what, "stack": stack})
    return result


def clean(report):
    return (report["complete"] and not report["errors"] and report.get("exit_status", 0) == 0
            and not report.get("problem"))


# A program with one invalid read, one invalid write and one definite leak.
PLANTED = r"""
#include <stdlib.h>
int main(void)
{
  volatile int* p = malloc(4 * sizeof(int));
  int v = p[4];
  p[5] = v;
  free((void*)p);
  p = malloc(100);
  p = 0;
  return 0;
}
"""


def check_harness(out):
    work = os.path.join(out, "harness")
    os.makedirs(work, exist_ok=True)
    source, program = os.path.join(work, "planted.c"), os.path.join(work, "planted")
    with open(source, "w") as f:
        f.write(PLANTED)
    built = subprocess.run(["cc", "-g", "-O0", "-o", program, source], stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True, check=False)
    if built.returncode != 0:
        return "cannot build the planted program: %s" % built.stdout.strip()
    xml_file = os.path.join(work, "planted.xml")
    subprocess.run(valgrind_command(xml_file) + [program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   stdin=subprocess.DEVNULL, check=False)
    r = read_report(xml_file)
    if not (r["complete"] and r["invalid_read"] == 1 and r["invalid_write"] == 1 and r["definite_leak_bytes"] == 100):
        return "valgrind or the report reader missed planted errors (read %s, write %s, leak %s bytes; %s)" % (
            r["invalid_read"], r["invalid_write"], r["definite_leak_bytes"], r.get("problem", xml_file))
    return None
