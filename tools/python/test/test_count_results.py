"""count_results, on which the verdict of ./run test and CI rests: each kind of
result file counted as it should be, one table of cases."""
import contextlib
import io
import os
import shutil
import tempfile
import unittest

from stack_tools.results import count_results

PASSING = ('<testsuite tests="2" failures="0" errors="0"><testcase classname="Planner" name="Loads"/>'
           '<testcase classname="Planner" name="Refuses"/></testsuite>')
FAILING = ('<testsuite tests="2" failures="1" errors="0"><testcase classname="Planner" name="Loads"/>'
           '<testcase classname="Planner" name="Refuses"><failure message="expected 1"/></testcase></testsuite>')
ERROR = ('<testsuite tests="1" failures="0" errors="1"><testcase classname="node" name="starts">'
         '<error message="crashed"/></testcase></testsuite>')
SKIPPED = ('<testsuite tests="2"><testcase classname="A" name="runs"/>'
           '<testcase classname="A" name="later"><skipped/></testcase></testsuite>')
# What catkin writes for a test program that crashed before saving its results.
MISSING = ('<testsuite tests="1" failures="1" time="1" errors="0" name="planner_test.missing">'
           '<testcase name="test_ran" status="run" time="1" classname="Results">'
           '<failure message="Unable to find test results for planner_test" type=""/></testcase></testsuite>')
SUITE_ERROR_ONLY = '<testsuite tests="0" failures="0" errors="1"/>'

# (case, files {name: content}, extra arguments, last line, exit status)
CASES = [
    ("a passing file", {"gtest-planner.xml": PASSING}, [], "2 passed, 0 failed", 0),
    ("a failing case", {"gtest-planner.xml": FAILING}, [], "1 passed, 1 failed", 1),
    ("an error element", {"nosetests-demo.xml": ERROR}, [], "0 passed, 1 failed", 1),
    ("a missing result", {"gtest-other.xml": PASSING, "MISSING-planner_test.xml": MISSING}, [], "2 passed, 1 failed",
     1),
    ("a skipped case", {"gtest-a.xml": SKIPPED}, [], "1 passed, 0 failed, 1 skipped", 0),
    ("an unreadable file", {"gtest-cut.xml": PASSING[:40]}, [], "0 passed, 1 failed", 1),
    ("a suite that reports an error without cases", {"rosunit-node.xml": SUITE_ERROR_ONLY}, [], "0 passed, 1 failed",
     1),
    # A rostest's summary counts only for its failures (its node's cases are
    # in the rosunit file).
    ("a passing rostest summary", {"rostest-node.xml": PASSING, "rosunit-node.xml": PASSING}, [],
     "2 passed, 0 failed", 0),
    ("a failing rostest summary", {"rostest-node.xml": FAILING}, [], "0 passed, 1 failed", 1),
    ("files of other names are not results", {"gtest-a.xml": PASSING, "coverage.xml": FAILING, "gtest-a.txt": ""},
     [], "2 passed, 0 failed", 0),
    ("no results at all", {}, [], "0 passed, 1 failed", 1),
    ("a failed build", {"gtest-planner.xml": PASSING}, ["--build-failed"], "2 passed, 1 failed", 1),
]


def count(files, extra):
    root = tempfile.mkdtemp(prefix="count_results_test_")
    try:
        results = os.path.join(root, "build", "test_results")
        os.makedirs(os.path.join(results, "pkg"))
        for name, content in files.items():
            with open(os.path.join(results, "pkg", name), "w") as f:
                f.write(content)
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = count_results.main(extra + [results])
        return status, out.getvalue().splitlines()
    finally:
        shutil.rmtree(root)


class CountResults(unittest.TestCase):
    def test_each_kind_of_result_file(self):
        for case, files, extra, last_line, status in CASES:
            got_status, lines = count(files, extra)
            self.assertEqual(lines[-1], last_line, case)
            self.assertEqual(got_status, status, case)
            failed_lines = [l for l in lines if l.startswith("FAILED ")]
            if status and not extra and files:
                self.assertTrue(failed_lines, "%s: the failure is not named" % case)

    def test_a_failure_names_its_file_and_case(self):
        _, lines = count({"gtest-planner.xml": FAILING}, [])
        self.assertIn("FAILED", lines[0])
        self.assertIn("pkg/gtest-planner.xml: Planner.Refuses", lines[0])

    def test_results_of_several_folders_add_up(self):
        root = tempfile.mkdtemp(prefix="count_results_test_")
        try:
            dirs = []
            for n, content in enumerate([PASSING, FAILING]):
                d = os.path.join(root, "ws%d" % n, "build", "test_results")
                os.makedirs(d)
                with open(os.path.join(d, "gtest-x.xml"), "w") as f:
                    f.write(content)
                dirs.append(d)
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                status = count_results.main(dirs)
            self.assertEqual(out.getvalue().splitlines()[-1], "3 passed, 1 failed")
            self.assertEqual(status, 1)
        finally:
            shutil.rmtree(root)


if __name__ == "__main__":
    unittest.main()
