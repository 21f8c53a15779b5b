"""The short text summary of one run's figures."""
import math

from stack_tools.report.metrics import LEFT_TRACK_DISTANCE_M


def _goal_line(m):
    if m["goal_reached"] == "yes":
        return "  the controller ended at its goal after %.1f s" % m["duration_s"]
    if m["goal_reached"] == "no":
        return "  the controller did NOT end at its goal"
    if m["goal_reached"] == "timed":
        return None  # the verdict says so
    return "  whether the controller ended at its goal is unknown"


def summary_text(metrics, label):
    m = metrics
    lines = ["%s: %s setup, %.1f s recorded" % (label, m["setup"], m["duration_s"]),
             "  %s" % m["verdict"]]
    if _goal_line(m):
        lines.append(_goal_line(m))
    lines += ["  the car drove %.0f %% of the %.1f m track within %.1f m of it"
             % (100 * m["share_of_track_driven"], m["track_length_m"], LEFT_TRACK_DISTANCE_M),
             "  distance from the track: RMS %.3f m, largest %.3f m (at %.1f s)"
             % (m["rms_distance_m"], m["max_distance_m"], m["max_distance_at_s"])]
    if m["left_track_at_s"] is not None:
        lines.append("  the car LEFT the track (more than %.1f m off) at %.1f s"
                     % (LEFT_TRACK_DISTANCE_M, m["left_track_at_s"]))
    if m["max_abs_steer_rad"] is not None:
        lines.append("  largest steering command %.3f rad (%.1f deg) over %d commands"
                     % (m["max_abs_steer_rad"], math.degrees(m["max_abs_steer_rad"]), m["steer_commands"]))
    lines.append("  commands that were not finite: %d" % m["non_finite_commands"])
    if "steer_reject_count" in m:
        lines.append("  rejected steering answers (steer_reject_count): %d" % m["steer_reject_count"])
        lines.append("  controller time per tick: median %.2f ms, p99 %.2f ms"
                     % (m["controller_time_median_ms"], m["controller_time_p99_ms"]))
    return "\n".join(lines)
