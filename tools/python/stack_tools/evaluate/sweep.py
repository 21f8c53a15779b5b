"""A sweep: the runs of a matrix that its results file does not hold yet,
executed, each record appended as its run ends, then the report written
beside the results (report.md, report.json and the plots)."""
import json
import os

from stack_tools.evaluate import plots, report_text
from stack_tools.evaluate.progress import Progress
from stack_tools.evaluate.report import Report
from stack_tools.evaluate.results_file import ResultsFile

RESULTS_NAME = "results.jsonl"


def passed(matrix, record):
    return not record.get("error") and not matrix.criteria.failures(record.get("figures"))


def run_missing(matrix, results_path, executor, stream=None, say=print):
    """Run what the results file lacks; returns (records, runs done now).
    An interrupt propagates after every ended run is on disk."""
    with ResultsFile(results_path) as store:
        for note in store.notes:
            say("evaluate: " + note)
        todo = [s for s in matrix.scenarios if s.key not in store]
        if len(todo) < len(matrix.scenarios):
            say("evaluate: %d of %d runs already in %s; running the other %d" % (
                len(matrix.scenarios) - len(todo), len(matrix.scenarios), results_path, len(todo)))
        if not todo:
            return dict(store.records), 0
        say("evaluate: %d runs on %s" % (len(todo), executor.describe()))
        progress = Progress(len(todo), stream)
        progress.show()

        def take(record):
            store.append(record)
            progress.advance(passed(matrix, record))

        try:
            executor.execute(todo, take)
        finally:
            progress.close()
        return dict(store.records), progress.done


def write_report(matrix, records, folder, draw=True):
    """report.md, report.json and the plots; returns (report, markdown text)."""
    report = Report(matrix, records)
    pictures = plots.draw(report, folder) if draw and report.missing < report.runs else []
    text = report_text.markdown(report, pictures)
    with open(os.path.join(folder, "report.md"), "w") as handle:
        handle.write(text + "\n")
    with open(os.path.join(folder, "report.json"), "w") as handle:
        json.dump(report.as_dict(), handle, indent=1, allow_nan=True)
        handle.write("\n")
    return report, text
