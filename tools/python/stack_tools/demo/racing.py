"""The racing profile's part of a demo: the setups that drive it (only the
on-vehicle node has a speed profile), its own launch arguments (the share of
the grip, the laps of a closed track) and how long a racing run may take."""

RACING = "racing"
RACING_SETUPS = ("vehicle",)
# A lower bound on a racing run's mean speed, for its time limit (the
# profile's bends are driven at 1-2 m/s).
RACING_MEAN_SPEED_M_S = 0.6


def profiles_of(setup, all_profiles):
    """The profiles a setup can drive."""
    return tuple(p for p in all_profiles if p != RACING or setup in RACING_SETUPS)


def check(setup, profile, opts):
    """ValueError when the racing options are asked for where they do not
    apply (without a profile they go to the default demo's racing run)."""
    asked = [flag for flag, value in (("--grip-fraction", opts.grip_fraction), ("--laps", opts.laps))
             if value is not None]
    if asked and profile not in (RACING, None):
        raise ValueError("%s applies to the racing profile only (--profile racing)" % ", ".join(asked))
    if profile == RACING and setup not in RACING_SETUPS and setup is not None:
        raise ValueError("the %s setup has no racing profile (the car's setup has: vehicle)" % setup)


def launch_arguments(profile, opts):
    """The racing run's own launch arguments (required: a launch file
    without them cannot do what was asked)."""
    if profile != RACING:
        return {}
    args = {}
    if opts.grip_fraction is not None:
        args["grip_fraction"] = "%g" % opts.grip_fraction
    if opts.laps is not None:
        args["laps"] = "%d" % opts.laps
    return args


def time_limit(opts, length_m):
    """Seconds a racing run may take: every lap at the lowest mean speed."""
    return opts.seconds or max(30.0, 2.5 * length_m * (opts.laps or 1) / RACING_MEAN_SPEED_M_S)
