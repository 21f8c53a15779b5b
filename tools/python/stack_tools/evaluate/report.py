"""What a sweep's results say: a table per profile and track (one row per car
and speed or grip fraction: the share of seeds that passed, the largest
distance of each seed, the RMS distance, the time to the goal and against
the ideal profile's time where the run knows one), and the frontier of each
track: the highest speed (or fraction) up to which every run passed on
every seed, so that a lucky pass above a failure never counts.

Only the records of the matrix's own runs count; a run not yet in the
results shows as missing, and the frontier stops before it.
"""
import math
import statistics


class Row:
    def __init__(self, car, axis, value, scenarios, records, criteria):
        self.car = car
        self.axis = axis
        self.value = value
        self.seeds = [s.seed for s in scenarios]
        self.records = [records.get(s.key) for s in scenarios]
        self.failures = {}  # seed -> why it did not pass
        for seed, record in zip(self.seeds, self.records):
            if record is None:
                continue
            why = criteria.failures(record.get("figures"))
            if record.get("error"):
                why = [record["error"]]
            if why:
                self.failures[seed] = why

    @property
    def missing(self):
        return sum(r is None for r in self.records)

    @property
    def ran(self):
        return len(self.records) - self.missing

    @property
    def passed(self):
        return self.ran - len(self.failures)

    @property
    def all_passed(self):
        return self.missing == 0 and not self.failures

    def figure(self, name):
        return [_number((r.get("figures") or {}).get(name)) if r else None for r in self.records]

    def mean(self, name):
        values = [v for v in self.figure(name) if v is not None and math.isfinite(v)]
        return statistics.fmean(values) if values else None

    def tick_ms(self):
        """The controller's time per tick over the seeds: the median of their
        medians and the largest of their 99th percentiles (wall-clock time,
        so it differs from run to run), or None."""
        medians = [v for v in self.figure("tick_median_ms") if v is not None]
        p99s = [v for v in self.figure("tick_p99_ms") if v is not None]
        if not medians or not p99s:
            return None
        return statistics.median(medians), max(p99s)

    def as_dict(self):
        tick = self.tick_ms()
        return {"car": self.car, self.axis: self.value,
                "tick_median_ms": tick[0] if tick else None, "tick_p99_ms": tick[1] if tick else None, "seeds": self.seeds, "passed": self.passed, "ran": self.ran,
                "missing": self.missing, "largest_distance_m": self.figure("largest_distance_m"),
                "rms_distance_m": self.mean("rms_distance_m"), "time_to_goal_s": self.mean("time_to_goal_s"),
                "time_vs_ideal": self.mean("time_vs_ideal"),
                "failures": {str(k): v for k, v in sorted(self.failures.items())}}


class Table:
    def __init__(self, profile, track, rows):
        self.profile = profile
        self.track = track
        self.rows = rows

    def frontier(self, car):
        """The highest value up to which every run of this car passed, or None."""
        best = None
        for row in sorted((r for r in self.rows if r.car == car), key=lambda r: r.value):
            if not row.all_passed:
                break
            best = row.value
        return best

    def passes_above_frontier(self, car):
        frontier = self.frontier(car)
        return [r.value for r in self.rows if r.car == car and r.all_passed and (frontier is None or r.value >
                                                                                    frontier)]


class Report:
    def __init__(self, matrix, records):
        self.matrix = matrix
        self.tables = []
        groups = {}
        for s in matrix.scenarios:
            groups.setdefault((s.profile, s.track), {}).setdefault((s.car, s.axis, s.value), []).append(s)
        for (profile, track), rows in groups.items():
            self.tables.append(Table(profile, track, [
                Row(car, axis, value, scenarios, records, matrix.criteria)
                for (car, axis, value), scenarios in rows.items()]))
        self.runs = len(matrix.scenarios)
        self.missing = sum(r.missing for t in self.tables for r in t.rows)
        self.passed = sum(r.passed for t in self.tables for r in t.rows)
        self.errors = [(s, records[s.key]["error"]) for s in matrix.scenarios
                       if s.key in records and records[s.key].get("error")]

    def cars(self):
        return list(dict.fromkeys(s.car for s in self.matrix.scenarios))

    def frontier_rows(self):
        """(track, profile, car, axis, frontier, values passing above it) for every table and car."""
        out = []
        for table in self.tables:
            for car in dict.fromkeys(r.car for r in table.rows):
                out.append((table.track, table.profile, car, table.rows[0].axis, table.frontier(car),
                            table.passes_above_frontier(car)))
        return out

    def as_dict(self):
        return {
            "matrix": self.matrix.name, "criteria": self.matrix.criteria.describe(), "runs": self.runs,
            "passed": self.passed, "missing": self.missing,
            "tables": [{"profile": t.profile, "track": t.track, "rows": [r.as_dict() for r in t.rows]}
                       for t in self.tables],
            "frontier": [{"track": track, "profile": profile, "car": car, "axis": axis, "frontier": frontier,
                          "passes_above": above} for track, profile, car, axis, frontier, above in
                         self.frontier_rows()],
            "errors": [{"run": s.label(), "error": e} for s, e in self.errors],
        }


def _number(v):
    if isinstance(v, bool) or not isinstance(v, (int, float)):
        return None
    return float(v)
