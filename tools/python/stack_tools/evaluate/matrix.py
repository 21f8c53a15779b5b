"""A scenario matrix: a YAML file of tracks x profiles x speeds (or grip
fractions) x seeds x cars, with overrides and pass criteria, read, checked
and expanded to the runs it stands for.

    name: quick                      # optional; the file's name without .yaml
    setup: vehicle                   # vehicle | bench | sim
    tracks: [vehicle_work/tracks/test_c.txt]  # or {file: ..., laps: N, seconds: S} for one of its own
    profiles:                        # a list of names, or name: file / name: {file, set, speeds, grip_fractions}
      builtin: builtin               # the built-in constants (no profile file)
      tracking: vehicle_work/config/nmpc_vehicle_node/tracking.yaml
    speeds: [0.6, 1.0]               # or grip_fractions: [0.8, 0.9]
    seeds: [1, 2, 3]
    cars: [default, conservative]
    set: {goal_distance: 0.5}        # --set for every run (a profile's own set wins)
    faults: []                       # --fault NAME[=VALUE] for every run
    seconds: 60                      # --seconds, --laps, --pose-noise: left out when not given
    pose_noise: 0.01
    pass:                            # what a run must show to pass
      goal_reached: true
      largest_distance_m: {at_most: 0.05}

Relative paths are taken from the repository's root. A profile given by name
only is that setup's `config/<node>/<name>.yaml`. Anything the file says that
this reader does not know is refused (MatrixError), so a misspelt key never
leaves a sweep running on a default.
"""
import math
import os

import yaml

from stack_tools.evaluate import criteria
from stack_tools.evaluate.scenario import BUILTIN, SETUPS, Scenario, file_sha, number_text

REPOSITORY = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "..", ".."))

# Where each setup's controller keeps its profiles.
PROFILE_FOLDERS = {
    "vehicle": "vehicle_work/config/nmpc_vehicle_node",
    "bench": "vehicle_work/config/nmpc_bench_node",
    "sim": "car_model/config/mpc_sim_node",
}
AXIS_KEYS = {"speeds": "speed", "grip_fractions": "grip_fraction"}
MATRIX_KEYS = {"name", "setup", "tracks", "profiles", "speeds", "grip_fractions", "seeds", "cars", "set", "faults",
               "seconds", "laps", "pose_noise", "pass", "description"}
PROFILE_KEYS = {"file", "set", "speeds", "grip_fractions"}
TRACK_KEYS = {"file", "laps", "seconds"}


class MatrixError(ValueError):
    """A matrix that cannot be run as written; the message names the place."""


class Matrix:
    def __init__(self, name, path, scenarios, criteria_, profiles):
        self.name = name
        self.path = path
        self.scenarios = scenarios  # in a fixed order: profile, track, car, speed or fraction, seed
        self.criteria = criteria_
        self.profiles = profiles  # name -> (file or None, {set}), as the matrix gives them

    def __len__(self):
        return len(self.scenarios)


def repository_path(path):
    """An absolute path for a repository-relative one (absolute ones stay)."""
    return path if os.path.isabs(path) else os.path.join(REPOSITORY, path)


def stored_path(path):
    """The form a scenario keeps: relative to the repository when inside it."""
    full = os.path.abspath(repository_path(path))
    relative = os.path.relpath(full, REPOSITORY)
    return full if relative.startswith("..") else relative


def load(path, only_profile=None, add_missing=False):
    try:
        with open(path) as handle:
            data = yaml.safe_load(handle)
    except OSError as error:
        raise MatrixError("%s: cannot read the matrix (%s)" % (path, error.strerror or error))
    except yaml.YAMLError as error:
        raise MatrixError("%s: not YAML: %s" % (path, " ".join(str(error).split())))
    name = os.path.splitext(os.path.basename(path))[0]
    return from_data(data, name, path, only_profile, add_missing)


def from_data(data, default_name, where="matrix", only_profile=None, add_missing=False):
    """The matrix of a file's data; only_profile keeps one of its profiles
    (add_missing: or that setup's profile of that name, when it has none)."""
    if not isinstance(data, dict):
        raise MatrixError("%s: a matrix is a mapping of keys (tracks, profiles, seeds, ...)" % where)
    unknown = sorted(set(data) - MATRIX_KEYS)
    if unknown:
        raise MatrixError("%s: unknown key %s (known: %s)" % (where, ", ".join(map(repr, unknown)),
                                                              ", ".join(sorted(MATRIX_KEYS))))
    name = str(data.get("name", default_name))
    setup = data.get("setup", "vehicle")
    if setup not in SETUPS:
        raise MatrixError("%s: setup %r is none of %s" % (where, setup, ", ".join(SETUPS)))
    tracks = _tracks(data, where)
    given = data.get("profiles")
    profiles = {} if given is None and add_missing else _profiles(given, setup, where)
    if only_profile is not None:
        if only_profile not in profiles and add_missing:
            profiles = _profiles([only_profile], setup, where)
        if only_profile not in profiles:
            raise MatrixError("%s: has no profile %r (it has %s)" % (where, only_profile, ", ".join(profiles)))
        profiles = {only_profile: profiles[only_profile]}
    common_axis = _axis(data, where, required=False)
    seeds = _list(data, "seeds", where, int, required=False) or [1]
    cars = _list(data, "cars", where, str, required=False) or ["default"]
    common_sets = _sets(data.get("set"), "%s: set" % where)
    faults = tuple(_list(data, "faults", where, str, required=False))
    seconds = _positive(data, "seconds", where, float)
    laps = _positive(data, "laps", where, int)
    pose_noise = _non_negative(data, "pose_noise", where)
    criteria_ = criteria.from_data(data.get("pass"), "%s: pass" % where)

    shas = {}

    def sha(path):
        if path not in shas:
            shas[path] = file_sha(repository_path(path))
        return shas[path]

    scenarios = []
    for profile, (profile_file, profile_sets, profile_axis) in profiles.items():
        axis = profile_axis or common_axis
        if axis is None:
            raise MatrixError("%s: profile %r has neither speeds nor grip_fractions (nor has the matrix)" % (
                where, profile))
        sets = tuple(sorted(dict(common_sets, **profile_sets).items()))
        for track, track_options in tracks:
            track_seconds = track_options.get("seconds", seconds)
            track_laps = track_options.get("laps", laps)
            for car in cars:
                for value in axis[1]:
                    for seed in seeds:
                        scenarios.append(Scenario(
                            setup=setup, track=track, track_sha=sha(track), profile=profile,
                            profile_file=profile_file, profile_sha=sha(profile_file) if profile_file else None,
                            sets=sets, axis=axis[0], value=value, seed=seed, car=car, faults=faults,
                            seconds=track_seconds, laps=track_laps, pose_noise=pose_noise))
    keys = [s.key for s in scenarios]
    if len(set(keys)) != len(keys):
        raise MatrixError("%s: the same run is listed twice (a track, seed, speed or car given twice)" % where)
    described = {p: (f, s) for p, (f, s, _) in profiles.items()}
    return Matrix(name, where, scenarios, criteria_, described)


def _tracks(data, where):
    """(stored path, {seconds, laps}) of each track: a path, or a mapping
    {file, laps, seconds} for a track that needs its own (laps on a closed
    track only, say)."""
    value = data.get("tracks")
    if not isinstance(value, list) or not value:
        raise MatrixError("%s: tracks is missing (a list of track files)" % where)
    tracks = []
    for entry in value:
        options = {}
        if isinstance(entry, dict):
            here = "%s: track %s" % (where, entry.get("file"))
            unknown = sorted(set(entry) - TRACK_KEYS)
            if unknown:
                raise MatrixError("%s: unknown key %s (known: %s)" % (here, ", ".join(map(repr, unknown)),
                                                                    ", ".join(sorted(TRACK_KEYS))))
            for key, kind in (("seconds", float), ("laps", int)):
                if entry.get(key) is not None:
                    options[key] = _positive(entry, key, here, kind)
            entry = entry.get("file")
        if not isinstance(entry, str) or not entry:
            raise MatrixError("%s: tracks holds %r, not a track file" % (where, entry))
        tracks.append((_existing_file(entry, "%s: track" % where), options))
    return tracks


def _profiles(value, setup, where):
    if value is None:
        raise MatrixError("%s: no profiles (give at least one, e.g. profiles: [builtin])" % where)
    if isinstance(value, list):
        value = {str(v): None for v in value}
    if not isinstance(value, dict) or not value:
        raise MatrixError("%s: profiles is a list of names or a mapping name: file" % where)
    profiles = {}
    for name, entry in value.items():
        name = str(name)
        here = "%s: profile %r" % (where, name)
        sets, axis = {}, None
        if isinstance(entry, dict):
            unknown = sorted(set(entry) - PROFILE_KEYS)
            if unknown:
                raise MatrixError("%s: unknown key %s (known: %s)" % (here, ", ".join(map(repr, unknown)),
                                                                    ", ".join(sorted(PROFILE_KEYS))))
            sets = _sets(entry.get("set"), here + ": set")
            axis = _axis(entry, here, required=False)
            entry = entry.get("file")
        if entry is None:
            entry = BUILTIN if name == BUILTIN else "%s/%s.yaml" % (PROFILE_FOLDERS[setup], name)
        if not isinstance(entry, str):
            raise MatrixError("%s: the profile file is a path (or builtin)" % here)
        profiles[name] = (None if entry == BUILTIN else _existing_file(entry, here), sets, axis)
    return profiles


def _axis(data, where, required):
    given = [k for k in AXIS_KEYS if k in data]
    if len(given) > 1:
        raise MatrixError("%s: give speeds or grip_fractions, not both" % where)
    if not given:
        if required:
            raise MatrixError("%s: no speeds nor grip_fractions" % where)
        return None
    key = given[0]
    values = _list(data, key, where, float, required=True)
    for v in values:
        if not (math.isfinite(v) and v > 0):
            raise MatrixError("%s: %s holds %r; every value is a positive number" % (where, key, v))
    return AXIS_KEYS[key], values


def _list(data, key, where, kind, required):
    value = data.get(key)
    if value is None:
        if required:
            raise MatrixError("%s: %s is missing" % (where, key))
        return []
    if not isinstance(value, list):
        value = [value]
    if required and not value:
        raise MatrixError("%s: %s is empty" % (where, key))
    out = []
    for item in value:
        if kind is float and isinstance(item, (int, float)) and not isinstance(item, bool):
            out.append(float(item))
        elif kind is int and isinstance(item, int) and not isinstance(item, bool):
            out.append(item)
        elif kind is str and isinstance(item, str) and item:
            out.append(item)
        else:
            raise MatrixError("%s: %s holds %r, not a %s" % (where, key, item, {float: "number", int: "whole number",
                                                                             str: "name"}[kind]))
    return out


def _sets(value, where):
    if value is None:
        return {}
    if not isinstance(value, dict):
        raise MatrixError("%s: a mapping of parameter: value" % where)
    out = {}
    for name, v in value.items():
        if not isinstance(v, (bool, int, float, str)):
            raise MatrixError("%s: %s is %r; a parameter takes a number, true/false or a word" % (where, name, v))
        try:
            out[str(name)] = number_text(v)
        except ValueError:
            raise MatrixError("%s: %s is %r, not a finite number" % (where, name, v))
    return out


def _positive(data, key, where, kind):
    value = data.get(key)
    if value is None:
        return None
    ok = isinstance(value, (int, float)) and not isinstance(value, bool)
    if kind is int:
        ok = ok and isinstance(value, int)
    if not ok or not (math.isfinite(value) and value > 0):
        raise MatrixError("%s: %s is %r; it takes a positive %s" % (where, key, value,
                                                                  "whole number" if kind is int else "number"))
    return kind(value)


def _non_negative(data, key, where):
    value = data.get(key)
    if value is None:
        return None
    if isinstance(value, bool) or not isinstance(value, (int, float)) or not (math.isfinite(value) and value >= 0):
        raise MatrixError("%s: %s is %r; it takes a number >= 0" % (where, key, value))
    return float(value)


def _existing_file(path, where):
    if not os.path.isfile(repository_path(path)):
        raise MatrixError("%s: no file %s (relative paths are taken from the repository's root)" % (where, path))
    return stored_path(path)
