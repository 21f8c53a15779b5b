"""Pass criteria of a matrix: conditions on a run's figures by name.

    pass:
      goal_reached: true                     # a figure that must equal the value
      largest_distance_m: {at_most: 0.05}    # a bound (at_most, at_least or both)
      share_of_track_driven: {at_least: 0.9}

Without a `pass` section a run passes when it reached its goal within 5 cm
of the track with no command that was not finite and no safety stop
(DEFAULT). A run whose result lacks a figure a criterion names fails, and
says so: a missing figure is never taken as a pass. A run that did not end
with figures (the program failed) fails every criterion.

Besides the figures `closed_loop_run` prints, a criterion may name the
derived `time_vs_ideal` (the drive's time over the ideal profile's time),
known where the run reports an ideal time.
"""
import math

DEFAULT = {
    "goal_reached": True,
    "largest_distance_m": {"at_most": 0.05},
    "non_finite_commands": {"at_most": 0},
    "safety_stops": {"at_most": 0},
}
BOUNDS = ("at_most", "at_least")


class Criterion:
    def __init__(self, figure, equals=None, at_most=None, at_least=None):
        self.figure = figure
        self.equals = equals
        self.at_most = at_most
        self.at_least = at_least

    def failure(self, figures):
        """None when the figures meet this criterion, else why not."""
        if self.figure not in figures or figures[self.figure] is None:
            return "%s missing" % self.figure
        value = figures[self.figure]
        if self.equals is not None:
            return None if value == self.equals else "%s is %s" % (self.figure, _text(value))
        if isinstance(value, bool) or not isinstance(value, (int, float)) or math.isnan(value):
            return "%s is %s, not a number" % (self.figure, _text(value))
        if self.at_most is not None and not value <= self.at_most:
            return "%s %s > %s" % (self.figure, _text(value), _text(self.at_most))
        if self.at_least is not None and not value >= self.at_least:
            return "%s %s < %s" % (self.figure, _text(value), _text(self.at_least))
        return None

    def describe(self):
        if self.equals is not None:
            return "%s %s" % (self.figure, _text(self.equals))
        parts = []
        if self.at_least is not None:
            parts.append("%s >= %s" % (self.figure, _text(self.at_least)))
        if self.at_most is not None:
            parts.append("%s <= %s" % (self.figure, _text(self.at_most)))
        return ", ".join(parts)


class Criteria:
    def __init__(self, items):
        self.items = items

    def failures(self, figures):
        """Why a run with these figures fails (empty: it passes). None for
        figures means the run ended without any."""
        if figures is None:
            return ["no figures (the run failed)"]
        return [f for f in (c.failure(figures) for c in self.items) if f is not None]

    def bound(self, figure, side="at_most"):
        """The bound a criterion sets on a figure, or None."""
        for c in self.items:
            if c.figure == figure and getattr(c, side) is not None:
                return getattr(c, side)
        return None

    def describe(self):
        return "; ".join(c.describe() for c in self.items)


def from_data(data, where):
    from stack_tools.evaluate.matrix import MatrixError
    if data is None:
        data = DEFAULT
    if not isinstance(data, dict) or not data:
        raise MatrixError("%s: a mapping of figure: value or figure: {at_most: X, at_least: Y}" % where)
    items = []
    for figure, condition in data.items():
        here = "%s: %s" % (where, figure)
        if isinstance(condition, dict):
            unknown = sorted(set(condition) - set(BOUNDS))
            if unknown or not condition:
                raise MatrixError("%s: a bound is at_most and/or at_least (got %s)" % (here, ", ".join(
                    map(repr, unknown)) or "nothing"))
            for side, bound in condition.items():
                if isinstance(bound, bool) or not isinstance(bound, (int, float)) or not math.isfinite(bound):
                    raise MatrixError("%s: %s is %r, not a finite number" % (here, side, bound))
            items.append(Criterion(str(figure), **condition))
        elif isinstance(condition, (bool, str)):
            items.append(Criterion(str(figure), equals=condition))
        else:
            raise MatrixError("%s: %r is neither true/false nor a bound {at_most: X}" % (here, condition))
    return Criteria(items)


def derive(figures):
    """The figures with the derived ones added (in place; returns them):
    time_vs_ideal from the run's own time_over_ideal (its drive from the
    controller's start, over the ideal profile's time, less 1) where it
    reports one, else the time to goal over the ideal time."""
    over = figures.get("time_over_ideal")
    time, ideal = figures.get("time_to_goal_s"), figures.get("ideal_time_s")
    if _finite(over):
        figures["time_vs_ideal"] = 1.0 + over
    elif _finite(time) and _finite(ideal) and ideal > 0:
        figures["time_vs_ideal"] = time / ideal
    return figures


def _finite(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool) and math.isfinite(v)


def _text(v):
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, float):
        return "%.4g" % v
    return str(v)
