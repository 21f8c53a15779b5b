"""Which runs a demo command line asks for: the setup, its profile, track,
target speed and start pose, and how long each may take."""
import importlib.util
import os
from dataclasses import dataclass, replace
from typing import Tuple

from stack_tools import track_geometry as geometry
from stack_tools.demo import launch_args, racing

SIM_SPEED_M_S = 2.0          # the simulator MPC node's reference speed
VEHICLE_SPEED_M_S = 0.6      # the on-vehicle node's built-in reference speed
BENCH_SPEED_M_S = 1.0        # the bench node's built-in reference speed
PROFILES = ("builtin", "tracking", racing.RACING)


@dataclass(frozen=True, kw_only=True)
class Run:
    """One demo run: which launch file with which arguments, on which track,
    how long at most, and which node ending cleanly means the goal."""
    name: str                 # the run's id (also its report files' prefix)
    setup: str                # vehicle, bench or sim: the launch file
    launch_args: Tuple[str, ...]
    track: str
    scale: float
    max_seconds: float
    goal_nodes: Tuple[str, ...]

    @property
    def label(self):
        return self.name


def package_path(package):
    import rospkg
    return rospkg.RosPack().get_path(package)


def check_speed(setup, speed):
    """Refuses (ValueError) a --speed the setup's controller would refuse as
    its v_target: the range of its node's parameter schema."""
    node = "nmpc_vehicle_node" if setup == "vehicle" else "nmpc_bench_node"
    reader = os.path.join(package_path("node_support"), "scripts", "param_schema.py")
    loader_spec = importlib.util.spec_from_file_location("param_schema", reader)
    schema_module = importlib.util.module_from_spec(loader_spec)
    loader_spec.loader.exec_module(schema_module)
    schema = schema_module.Schema(os.path.join(package_path("vehicle_work"), "config", node, "schema.yaml"))
    v_target = schema.by_name["v_target"]
    why = v_target.range.refusal(speed, "double")
    if why:
        raise ValueError("--speed %g: the %s controller's v_target %s m/s" % (speed, setup, why))


def _track_length(path, scale, loop=False):
    return geometry.TrackPolyline(geometry.dense_spline(geometry.read_track(path, scale), loop=loop)).length


@dataclass(frozen=True, kw_only=True)
class Options:
    """What the command line asks of every run."""
    track: str = None
    speed: float = None
    noise: float = None
    seconds: float = None
    grip_fraction: float = None  # racing profile only
    laps: int = None             # racing profile only


def _driving_limit(opts, length, speed):
    # Time to drive the track at the reference speed, with room to spare.
    return opts.seconds or max(30.0, 2.5 * length / speed)


def car_launch_args(setup, profile, controller, track, opts, declared):
    """The launch arguments of a car or bench run: required ones (refused
    when the launch file lacks them) and optional ones (passed only when it
    declares them)."""
    required = {"track_file": track}
    optional = {}
    if profile == "builtin":
        optional["profile"] = profile
    else:
        required["profile"] = profile
    if setup == "bench":
        required["controller"] = controller
    if opts.track:
        # The car and the controller start at the track's first point,
        # heading along it; the controller drives the same track.
        x, y, yaw = geometry.start_pose(geometry.read_track(track))
        required.update({"initial_x": repr(x), "initial_y": repr(y), "initial_yaw": repr(yaw)})
        if setup == "vehicle":
            required["track_filename"] = track  # the on-vehicle node's own track
        else:
            optional["track_filename"] = track
    if opts.speed is not None:
        required["v_target"] = repr(opts.speed)
    if opts.noise is not None:
        required["pose_noise"] = "%g" % opts.noise
    required.update(racing.launch_arguments(profile, opts))
    return launch_args.launch_arguments(declared, required, optional, "%s.launch" % setup)


def car_run(setup, profile, controller, opts, declared):
    """A run of the car's setup (vehicle) or of the bench (controller nmpc
    or pursuit) with a profile."""
    track = opts.track or os.path.join(package_path("vehicle_work"), "tracks", "test_c.txt")
    if opts.speed is not None:
        check_speed(setup, opts.speed)
    args = car_launch_args(setup, profile, controller, track, opts, declared)
    if controller == "pursuit":
        name, goal = "bench_pursuit", ("controller_pure_tracking",)
    else:
        name, goal = "%s_nmpc" % setup, ("controller_nmpc",)
    if profile != "builtin":
        name += "_" + profile
    speed = opts.speed or (VEHICLE_SPEED_M_S if setup == "vehicle" else BENCH_SPEED_M_S)
    length = _track_length(track, 1.0)
    limit = racing.time_limit(opts, length) if profile == racing.RACING else _driving_limit(opts, length, speed)
    return Run(name=name, setup=setup, launch_args=tuple(args), track=track, scale=1.0,
               max_seconds=limit, goal_nodes=goal)


def sim_run(opts, declared):
    track = opts.track or os.path.join(package_path("car_model"), "tracks", "racetrack01.txt")
    required = {"track_file": track}
    if opts.noise is not None:
        required["pose_noise"] = "%g" % opts.noise
    if opts.speed is not None:
        raise ValueError("--speed applies to the vehicle and bench setups")
    args = launch_args.launch_arguments(declared, required, {}, "sim.launch")
    length = _track_length(track, 0.0025, loop=True)  # the node's planner closes a closed track
    return Run(name="sim_mpc", setup="sim", launch_args=tuple(args), track=track, scale=0.0025,
               max_seconds=opts.seconds or length / SIM_SPEED_M_S, goal_nodes=())


def profiles_to_drive(setup, asked, declared, notes):
    """The profiles of a setup: the one asked for, or both when its launch
    file knows profiles (only the built-in one, with a note, when not)."""
    if asked:
        return [asked]
    if "profile" in declared:
        return list(racing.profiles_of(setup, PROFILES))
    notes.append("%s.launch has no 'profile' argument in this checkout: only the built-in constants are driven"
                 % setup)
    return ["builtin"]


def plan_runs(setup, profile, compare, opts, declared_of=None):
    """The runs of one demo command, and notes for the user.

    setup None is the default demo: the car's setup with both profiles.
    declared_of(setup) gives the argument names of a setup's launch file."""
    declared_of = declared_of or (lambda s: launch_args.declared_args(launch_args.setup_launch_file(s)))
    if profile is not None and profile not in PROFILES:
        raise ValueError("unknown profile %r (%s)" % (profile, ", ".join(PROFILES)))
    racing.check(setup, profile, opts)
    notes = []
    runs = []
    if setup in (None, "vehicle", "all"):
        declared = declared_of("vehicle")
        asked = profile or ("builtin" if setup == "vehicle" else None)
        profiles = profiles_to_drive("vehicle", asked, declared, notes)
        runs += [car_run("vehicle", p, "nmpc", opts, declared) for p in profiles]
    if setup in ("bench", "all"):
        declared = declared_of("bench")
        asked = profile or ("builtin" if setup == "bench" else None)
        profiles = profiles_to_drive("bench", asked, declared, notes)
        runs += [car_run("bench", p, "nmpc", opts, declared) for p in profiles]
        if setup == "all" or compare:
            runs.append(car_run("bench", "builtin", "pursuit", opts, declared))
    if setup in ("sim", "all"):
        if setup == "sim" and profile not in (None, "builtin"):
            raise ValueError("the simulator setup has no profiles")
        # In "all" the simulator drives its own track at its own speed.
        sim_opts = opts if setup == "sim" else replace(opts, track=None, speed=None)
        runs.append(sim_run(sim_opts, declared_of("sim")))
    return runs, notes

