"""The on-vehicle node's log line on "/vehicle_state", by name.

The line is eighteen numbers, each preceded by a comma (so it begins with a
comma and has no trailing separator). COLUMNS names them in their order;
`LogLines.column(name)` gives one column of many lines. The node publishes
the same figures as a typed record (tracking_msgs/TickRecord on
"/vehicle_record"); `TickRecords` reads those by field name with the same
interface.
"""
import numpy as np

COLUMNS = (
    "v_y",            # lateral speed estimate before noise, m/s
    "r",              # yaw rate estimate before noise, rad/s
    "v_y_noisy",      # lateral speed as handed to the controller
    "r_noisy",        # yaw rate as handed to the controller
    "state_r",        # model state before this tick's step
    "state_v_y",
    "state_v_x",
    "state_yaw",
    "state_x",
    "state_y",
    "steer_deg",      # steering command as published, deg
    "force",          # drive force of the speed controller, N
    "steer_reject_count",
    "e_y",            # lateral error, m
    "e_psi",          # heading error, rad
    "t_tick",         # from the tick's start to the command, processor s
    "t_ref",          # reference sampling, processor s
    "t_ctrl",         # controller solve, processor s
)
INDEX = {name: i for i, name in enumerate(COLUMNS)}
# The typed record's field of a column, where its name differs.
RECORD_FIELD = {"steer_reject_count": "reject_count"}


def parse(line):
    """The numbers of one line as a tuple, or None when the line is not a
    log line of exactly eighteen numbers."""
    parts = line.split(",")
    if len(parts) != len(COLUMNS) + 1 or parts[0] != "":
        return None
    try:
        return tuple(float(v) for v in parts[1:])
    except ValueError:
        return None


def format_line(**values):
    """A log line from named values (the rest 0): for tests and tools that
    write what the node writes."""
    unknown = set(values) - set(INDEX)
    if unknown:
        raise ValueError("not a log line column: %s" % ", ".join(sorted(unknown)))
    return "".join("," + repr(float(values.get(name, 0.0))) for name in COLUMNS)


class LogLines:
    """Many parsed log lines; lines that are not log lines are skipped."""

    def __init__(self, lines):
        rows = [r for r in (parse(line) for line in lines) if r is not None]
        self.rows = np.array(rows, dtype=float).reshape(-1, len(COLUMNS))

    def __len__(self):
        return len(self.rows)

    def column(self, name):
        return self.rows[:, INDEX[name]]

    def last(self, name):
        return float(self.rows[-1, INDEX[name]])


class TickRecords(LogLines):
    """Many typed records (tracking_msgs/TickRecord messages, or anything
    with its fields), read by field name."""

    def __init__(self, records):
        self.rows = np.array([[float(getattr(rec, RECORD_FIELD.get(name, name))) for name in COLUMNS]
                              for rec in records], dtype=float).reshape(-1, len(COLUMNS))
