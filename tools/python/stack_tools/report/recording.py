"""The series of one recorded run (a bag) that the report needs, times in
seconds from the first true-state message."""
import math
from dataclasses import dataclass, field as dataclass_field
from typing import Dict, List, Tuple

import numpy as np

# Steering command (rad) and speed topics of each setup, as the controllers
# or the relay hand them to the car: (topic, path of the value in the message).
COMMAND_TOPICS = {
    "vehicle": {"steer": ("/vehicle/steering_control", "data"),
                "speed": ("/vehicle/motor_speed_control", "data")},
    "bench": {"steer": ("/steering_angle", "data"),
              "speed": ("/velocity_command", "data")},
    "sim": {"steer": ("/cmd_vel", "angular.z"),
            "accel": ("/cmd_vel", "linear.x")},
}
LOG_LINE_TOPIC = "/vehicle_state"
TICK_RECORD_TOPIC = "/vehicle_record"
TRUE_STATE_SUFFIX = "sim/true_state"


def field(msg, path):
    for name in path.split("."):
        msg = getattr(msg, name)
    return float(msg)


def yaw_of(q):
    return math.atan2(2.0 * (q.w * q.z + q.x * q.y), 1.0 - 2.0 * (q.y * q.y + q.z * q.z))


@dataclass
class Recording:
    """True state series (lists while filled, arrays after `arrays()`), the
    command series by kind and the controller's log lines."""
    t: list = dataclass_field(default_factory=list)
    x: list = dataclass_field(default_factory=list)
    y: list = dataclass_field(default_factory=list)
    yaw: list = dataclass_field(default_factory=list)
    speed: list = dataclass_field(default_factory=list)
    commands: Dict[str, list] = dataclass_field(default_factory=dict)
    log_lines: List[Tuple[float, str]] = dataclass_field(default_factory=list)
    tick_records: list = dataclass_field(default_factory=list)  # (t, TickRecord message)

    def arrays(self):
        for name in ("t", "x", "y", "yaw", "speed"):
            setattr(self, name, np.array(getattr(self, name), dtype=float))
        for key, series in self.commands.items():
            self.commands[key] = (np.array([p[0] for p in series]), np.array([p[1] for p in series]))


def read_bag(path, setup):
    import rosbag  # only needed when a bag is read

    rec = Recording()
    wanted = COMMAND_TOPICS[setup]
    t0 = None
    with rosbag.Bag(path) as bag:
        names = set(bag.get_type_and_topic_info().topics)
        needed = [n for n in names if n.endswith(TRUE_STATE_SUFFIX) or n in (LOG_LINE_TOPIC, TICK_RECORD_TOPIC)
                  or n in {name for name, _ in wanted.values()}]
        for topic, msg, stamp in bag.read_messages(topics=needed):
            t = stamp.to_sec()
            if topic.endswith(TRUE_STATE_SUFFIX):
                if t0 is None:
                    t0 = t
                rec.t.append(t - t0)
                rec.x.append(msg.pose.pose.position.x)
                rec.y.append(msg.pose.pose.position.y)
                rec.yaw.append(yaw_of(msg.pose.pose.orientation))
                rec.speed.append(math.hypot(msg.twist.twist.linear.x, msg.twist.twist.linear.y))
                continue
            for key, (name, fpath) in wanted.items():
                if topic == name:
                    rec.commands.setdefault(key, []).append((t, field(msg, fpath)))
            if topic == LOG_LINE_TOPIC:
                rec.log_lines.append((t, msg.data))
            elif topic == TICK_RECORD_TOPIC:
                rec.tick_records.append((t, msg))
    if t0 is None:
        raise ValueError("bag %s holds no true-state message (topic ending in %s)" % (path, TRUE_STATE_SUFFIX))
    for key, series in rec.commands.items():
        rec.commands[key] = [(t - t0, v) for t, v in series]
    rec.log_lines = [(t - t0, line) for t, line in rec.log_lines]
    rec.tick_records = [(t - t0, msg) for t, msg in rec.tick_records]
    rec.arrays()
    return rec
