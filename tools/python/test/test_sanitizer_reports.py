"""sanitizer_reports turns the report files of a sanitizer run into test
results: a report of any sanitizer is a failed case named after its program
and summary, and count_results counts it."""
import contextlib
import io
import os
import shutil
import tempfile
import unittest
import xml.etree.ElementTree as ET

from stack_tools.results import count_results, sanitizer_reports

ASAN = """=================================================================
==4711==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010 at pc 0x55d5 bp 0x7ffc sp 0x7ffc
READ of size 8 at 0x602000000010 thread T0
    #0 0x55d5 in PathPlanner::Planner::getPath planner.cpp:120
    #1 0x55d6 in main main.cpp:10

0x602000000010 is located 0 bytes inside of 16-byte region
freed by thread T0 here:
    #0 0x7f00 in operator delete
SUMMARY: AddressSanitizer: heap-use-after-free planner.cpp:120 in PathPlanner::Planner::getPath
"""
LEAK = """=================================================================
==12==ERROR: LeakSanitizer: detected memory leaks

Direct leak of 24 byte(s) in 1 object(s) allocated from:
    #0 0x7f01 in operator new
    #1 0x55d7 in makeTick tick.cpp:33

SUMMARY: AddressSanitizer: 24 byte(s) leaked in 1 allocation(s).
"""
UBSAN = "nmpc_model.cpp:88:17: runtime error: signed integer overflow: 2147483647 + 1 cannot be represented\n"

# (case, report files {name: content}, failed case names, exit status)
CASES = [
    ("no report", {}, [], 0),
    ("a use after free", {"asan.vehicle_work_planner_test.4711": ASAN},
     ["vehicle_work_planner_test: SUMMARY: AddressSanitizer: heap-use-after-free planner.cpp:120 in "
      "PathPlanner::Planner::getPath"], 1),
    ("a leak at exit", {"asan.nmpc_vehicle_node.12": LEAK},
     ["nmpc_vehicle_node: SUMMARY: AddressSanitizer: 24 byte(s) leaked in 1 allocation(s)."], 1),
    ("undefined behaviour without a summary line", {"ubsan.car_model_mpc_test.99": UBSAN},
     ["car_model_mpc_test: " + UBSAN.strip()], 1),
    ("two programs", {"asan.a_test.1": ASAN, "ubsan.b_test.2": UBSAN}, ["a_test: ", "b_test: "], 1),
]


class SanitizerReports(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="sanitizer_reports_test_")
        self.logs = os.path.join(self.root, "build", "sanitizer_logs")
        self.results = os.path.join(self.root, "build", "test_results")
        self.xml = os.path.join(self.results, "sanitizer", "script-sanitizer-reports.xml")

    def tearDown(self):
        shutil.rmtree(self.root)

    def run_reports(self, reports):
        shutil.rmtree(self.logs, ignore_errors=True)
        os.makedirs(self.logs)
        for name, content in reports.items():
            with open(os.path.join(self.logs, name), "w") as f:
                f.write(content)
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = sanitizer_reports.main(["sanitizer_reports", self.logs, self.xml])
        return status, out.getvalue()

    def test_each_report_becomes_a_failed_case(self):
        for case, reports, failed_names, status in CASES:
            got_status, printed = self.run_reports(reports)
            self.assertEqual(got_status, status, case)
            cases = list(ET.parse(self.xml).getroot().iter("testcase"))
            failed = [c.get("name") for c in cases if c.find("failure") is not None]
            self.assertEqual(len(failed), len(failed_names), case)
            for got, want in zip(sorted(failed), sorted(failed_names)):
                self.assertTrue(got.startswith(want), "%s: %r does not start with %r" % (case, got, want))
            if not reports:
                self.assertEqual(len(cases), 1, case)  # the one passed case
            for program in (n.split(".")[1] for n in reports):
                self.assertIn("sanitizer report of " + program, printed, case)

    def test_the_failure_holds_the_error_and_the_first_stack(self):
        self.run_reports({"asan.vehicle_work_planner_test.4711": ASAN})
        failure = next(ET.parse(self.xml).getroot().iter("failure"))
        message = failure.get("message")
        self.assertIn("ERROR: AddressSanitizer: heap-use-after-free", message)
        self.assertIn("#0 0x55d5 in PathPlanner::Planner::getPath planner.cpp:120", message)
        self.assertIn("#1 0x55d6 in main", message)
        self.assertNotIn("operator delete", message)  # the first stack only
        self.assertIn("report: " + os.path.join(self.logs, "asan.vehicle_work_planner_test.4711"), message)

    def test_count_results_counts_a_report_as_a_failure(self):
        for reports, last_line in [({}, "1 passed, 0 failed"), ({"asan.x_test.3": LEAK}, "0 passed, 1 failed")]:
            self.run_reports(reports)
            with contextlib.redirect_stdout(io.StringIO()) as out:
                count_results.main([self.results])
            self.assertEqual(out.getvalue().splitlines()[-1], last_line)

    def test_a_missing_log_folder_is_no_report(self):
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = sanitizer_reports.main(["sanitizer_reports", os.path.join(self.root, "nosuch"), self.xml])
        self.assertEqual(status, 0)
        self.assertEqual(len(list(ET.parse(self.xml).getroot().iter("testcase"))), 1)

    def test_wrong_arguments_say_how_to_call_it(self):
        err = io.StringIO()
        with contextlib.redirect_stderr(err):
            self.assertEqual(sanitizer_reports.main(["sanitizer_reports", self.logs]), 2)
        self.assertIn("Usage:", err.getvalue())


if __name__ == "__main__":
    unittest.main()
