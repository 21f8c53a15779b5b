"""One closed-loop run of a sweep: everything `closed_loop_run` is told, as
plain data that pickles and prints, with a key that names the run.

The key is a digest of the run's arguments and of the content of its track
and profile files, so a result is found again for exactly the run that made
it: an edited profile or track gives new keys (and new runs), never an old
figure under a new meaning.
"""
import dataclasses
import hashlib
import json
import math
from typing import Optional, Tuple

SETUPS = ("vehicle", "bench", "sim")
BUILTIN = "builtin"
DEFAULT_CAR = "default"  # the profile name that means: no profile file, the built-in constants


@dataclasses.dataclass(frozen=True)
class Scenario:
    setup: str
    track: str  # repository-relative path (or absolute, outside the repository)
    track_sha: str
    profile: str  # the profile's name in the matrix
    profile_file: Optional[str]  # repository-relative path; None: the built-in constants
    profile_sha: Optional[str]
    sets: Tuple[Tuple[str, str], ...]  # --set name=value, sorted by name
    axis: str  # "speed" or "grip_fraction"
    value: float
    seed: int
    car: str
    faults: Tuple[str, ...] = ()
    seconds: Optional[float] = None
    laps: Optional[int] = None
    pose_noise: Optional[float] = None

    @property
    def key(self):
        text = json.dumps(dataclasses.asdict(self), sort_keys=True, separators=(",", ":"))
        return hashlib.sha256(text.encode()).hexdigest()[:20]

    @property
    def track_name(self):
        return track_label(self.track)

    def as_dict(self):
        return dataclasses.asdict(self)

    @staticmethod
    def from_dict(d):
        d = dict(d)
        d["sets"] = tuple(tuple(pair) for pair in d.get("sets", ()))
        d["faults"] = tuple(d.get("faults", ()))
        return Scenario(**d)

    def label(self):
        return "%s %s %s=%s seed %d car %s" % (self.profile, self.track_name, self.axis, number_text(self.value),
                                              self.seed, self.car)


def track_label(path):
    name = path.replace("\\", "/").rsplit("/", 1)[-1]
    return name[:-4] if name.endswith(".txt") else name


def number_text(value):
    """The shortest text that reads back as the same number (what the run is told)."""
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float):
        if not math.isfinite(value):
            raise ValueError("not a finite number: %r" % value)
        return str(int(value)) if value.is_integer() and abs(value) < 1e15 else repr(value)
    return str(value)


def file_sha(path):
    digest = hashlib.sha256()
    with open(path, "rb") as handle:
        for block in iter(lambda: handle.read(1 << 16), b""):
            digest.update(block)
    return digest.hexdigest()[:16]


def command_line(scenario, program, resolve):
    """The argument list of `closed_loop_run` for a scenario; `resolve` turns
    the scenario's repository-relative paths into paths on this machine."""
    args = [program, "--setup", scenario.setup, "--track", resolve(scenario.track)]
    if scenario.profile_file is not None:
        args += ["--profile", resolve(scenario.profile_file)]
    for name, value in scenario.sets:
        args += ["--set", "%s=%s" % (name, value)]
    args += ["--speed" if scenario.axis == "speed" else "--grip-fraction", number_text(scenario.value)]
    args += ["--seed", str(scenario.seed)]
    if scenario.car != DEFAULT_CAR:  # the program's own default (and the simulator setup takes no --car)
        args += ["--car", scenario.car]
    for fault in scenario.faults:
        args += ["--fault", fault]
    if scenario.seconds is not None:
        args += ["--seconds", number_text(scenario.seconds)]
    if scenario.laps is not None:
        args += ["--laps", str(scenario.laps)]
    if scenario.pose_noise is not None:
        args += ["--pose-noise", number_text(scenario.pose_noise)]
    return args
