"""The score of a profile on a matrix, the number a tuning study makes as
small as it can: pass share first, then the largest distance, then time.

    score = F + 0.9 * D / (D + D0) + 0.09 * T / (T + 1)

F  the runs that did not pass the matrix's criteria (each costs 1: more
   than all the rest of the score together, so a profile that passes more
   runs always scores better);
D  the largest distance from the track over all runs, m; D0 the matrix's
   bound on it (largest_distance_m at_most), 0.05 m when it sets none;
T  the mean over the runs that reached their goal of the time to the goal
   against the ideal profile's time, or, where the run knows no ideal time,
   against the track's length over the speed asked for; 1 when no run
   reached its goal.
Both fractions lie in [0, 1), so the score orders profiles by F, and
profiles of equal F mostly by D.

While a trial's runs come in, the failures so far are a lower bound of its
final score: a trial whose failures already exceed the best finished
trial's score cannot beat it, and is pruned (HopelessPruner).
"""
import math
import statistics

DISTANCE_SCALE_M = 0.05
DISTANCE_WEIGHT = 0.9
TIME_WEIGHT = 0.09


class Summary:
    """The figures a study compares profiles by."""

    def __init__(self, matrix, records):
        self.runs = len(records)
        self.failed = 0
        largest, ratios, rms = [], [], []
        for scenario, record in records:
            figures = record.get("figures") if record else None
            if record is None or record.get("error") or matrix.criteria.failures(figures):
                self.failed += 1
            if not figures:
                continue
            d = _finite(figures.get("largest_distance_m"))
            if d is not None:
                largest.append(d)
            r = _finite(figures.get("rms_distance_m"))
            if r is not None:
                rms.append(r)
            ratio = time_ratio(scenario, figures)
            if ratio is not None:
                ratios.append(ratio)
        # A run without figures is as far off as it gets.
        self.largest_m = max(largest) if largest and len(largest) == self.runs else (
            math.inf if self.runs else 0.0)
        self.rms_m = statistics.fmean(rms) if rms else None
        self.time_ratio = statistics.fmean(ratios) if ratios else None
        bound = matrix.criteria.bound("largest_distance_m")
        self.distance_scale = bound if bound else DISTANCE_SCALE_M

    @property
    def pass_share(self):
        return (self.runs - self.failed) / self.runs if self.runs else 0.0

    @property
    def score(self):
        d = self.largest_m
        d_term = 1.0 if math.isinf(d) else d / (d + self.distance_scale)
        t = self.time_ratio if self.time_ratio is not None else 1.0
        return self.failed + DISTANCE_WEIGHT * d_term + TIME_WEIGHT * t / (t + 1.0)

    def as_dict(self):
        return {"runs": self.runs, "failed": self.failed, "pass_share": self.pass_share,
                "largest_distance_m": None if math.isinf(self.largest_m) else self.largest_m,
                "mean_rms_distance_m": self.rms_m, "time_ratio": self.time_ratio, "score": self.score}


def time_ratio(scenario, figures):
    if not figures.get("goal_reached"):
        return None
    against_ideal = _finite(figures.get("time_vs_ideal"))
    if against_ideal is not None:
        return against_ideal
    time = _finite(figures.get("time_to_goal_s"))
    if time is None:
        return None
    ideal = None
    if scenario.axis == "speed":
        length = _finite(figures.get("track_length_m"))
        if length is not None and scenario.value > 0:
            ideal = length / scenario.value
    return time / ideal if ideal and ideal > 0 else None


def _finite(v):
    if isinstance(v, bool) or not isinstance(v, (int, float)) or not math.isfinite(v):
        return None
    return float(v)
