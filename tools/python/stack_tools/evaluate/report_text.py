"""A sweep's report as Markdown: the criteria, one table per profile and
track, the frontier table, and the runs that failed and why."""
from stack_tools.evaluate.scenario import number_text, track_label

AXIS_TITLES = {"speed": "speed m/s", "grip_fraction": "grip fraction"}


def _m(v, digits=4):
    return "—" if v is None else "%.*f" % (digits, v)


def _percent(ratio):
    return "—" if ratio is None else "%+.1f %%" % (100.0 * (ratio - 1.0))


def table_lines(table):
    axis = table.rows[0].axis
    has_ideal = any(r.mean("time_vs_ideal") is not None for r in table.rows)
    head = ["car", AXIS_TITLES[axis], "pass", "largest m per seed", "RMS m", "time s"] + (
        ["vs ideal"] if has_ideal else []) + ["tick ms median / p99"]
    lines = ["### %s on %s" % (table.profile, track_label(table.track)), "",
             "| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for r in table.rows:
        largest = " ".join(_m(v) for v in r.figure("largest_distance_m"))
        cells = [r.car, number_text(r.value), "%d/%d%s" % (r.passed, len(r.seeds), " (%d missing)" % r.missing
                                                           if r.missing else ""),
                 largest, _m(r.mean("rms_distance_m")), _m(r.mean("time_to_goal_s"), 2)]
        if has_ideal:
            cells.append(_percent(r.mean("time_vs_ideal")))
        tick = r.tick_ms()
        cells.append("—" if tick is None else "%.3f / %.3f" % tick)
        lines.append("| " + " | ".join(cells) + " |")
    return lines


def frontier_lines(report):
    lines = ["### Frontier", "", "The highest speed (or grip fraction) up to which every run passed on every seed.",
             "", "| track | profile | car | frontier | passes again above it |", "|---|---|---|---|---|"]
    for track, profile, car, axis, frontier, above in report.frontier_rows():
        unit = " m/s" if axis == "speed" else " of grip"
        lines.append("| %s | %s | %s | %s | %s |" % (
            track_label(track), profile, car, "none" if frontier is None else number_text(frontier) + unit,
            ", ".join(number_text(v) for v in above) or "—"))
    return lines


def failure_lines(report, limit=40):
    lines = []
    for table in report.tables:
        for row in table.rows:
            for seed, why in sorted(row.failures.items()):
                lines.append("- %s on %s, %s, %s %s, seed %d: %s" % (
                    table.profile, track_label(table.track), row.car, AXIS_TITLES[row.axis], number_text(row.value),
                    seed, "; ".join(why)))
    if not lines:
        return []
    shown = lines[:limit]
    if len(lines) > limit:
        shown.append("- ... and %d more (report.json has them all)" % (len(lines) - limit))
    return ["### Runs that did not pass", ""] + shown


def markdown(report, plots=()):
    m = report.matrix
    lines = ["## Sweep %s" % m.name, "",
             "%d runs, %d passed%s. A run passes when: %s." % (
                 report.runs, report.passed, ", %d not yet run" % report.missing if report.missing else "",
                 m.criteria.describe()), ""]
    for table in report.tables:
        lines += table_lines(table) + [""]
    lines += frontier_lines(report) + [""]
    for plot in plots:
        lines += ["![%s](%s)" % (plot.rsplit("/", 1)[-1][:-4], plot.rsplit("/", 1)[-1]), ""]
    failures = failure_lines(report)
    if failures:
        lines += failures + [""]
    return "\n".join(lines)
