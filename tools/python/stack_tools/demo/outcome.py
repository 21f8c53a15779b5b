"""How a launched setup ended, read from roslaunch's log."""
import re

FINISHED = re.compile(r"\[([A-Za-z0-9_]+)-\d+\] process has finished cleanly")
DIED = re.compile(r"\[([A-Za-z0-9_]+)-\d+\] process has died")


def launch_outcome(log_path, goal_nodes):
    """("yes"|"no"|None, name of a node that died or None) from the launch log."""
    try:
        with open(log_path, errors="replace") as handle:
            text = handle.read()
    except OSError:
        return None, None
    for name in DIED.findall(text):
        return "no", name
    for name in FINISHED.findall(text):
        if name in goal_nodes:
            return "yes", None
    return None, None
