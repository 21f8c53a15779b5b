"""The search space of a tuning study: the named tunable parameters of the
profile's node, each within the range its parameter schema gives
(`<package>/config/<node>/schema.yaml`), or, for a node whose schema has not
been written yet, the range of its dynamic_reconfigure `.cfg`. A range on
the command line (`name=lo:hi`, `name=lo:hi:log`) narrows it and must lie
within it.

Scale: a range of positive numbers over two decades or more is searched
log-uniform (cost weights span decades: 50 and 5000 are as far apart as
5000 and 500000). A weight's range that starts at 0 and spans more than
three decades (the weights' [0, 1e9]) is searched log-uniform from
hi * 1e-9 up (1 for [0, 1e9]): a weight that small is as good as off
beside the others, and a uniform draw over [0, 1e9] would all but never
fall below 1e6.
"""
import importlib.util
import math
import os
import runpy
import sys
import types

from stack_tools.evaluate.matrix import PROFILE_FOLDERS, REPOSITORY

# A node's tunable parameters before its schema: its dynamic_reconfigure file.
CFG_FILES = {"vehicle": "vehicle_work/cfg/VehicleTuning.cfg"}
SCHEMA_READER = "node_support/scripts/param_schema.py"
LOG_SPAN = 100.0  # hi / lo from which a positive range is searched log-uniform
ZERO_FLOOR = 1e-9  # the low end of a log search over [0, hi], as a share of hi
OPEN_FLOOR = 1e-3  # the low end of a log search over (0, hi], as a share of hi


class SpaceError(ValueError):
    pass


class Dimension:
    def __init__(self, name, kind, low, high, log):
        self.name = name
        self.kind = kind  # "double" or "int"
        self.low = low
        self.high = high
        self.log = log

    def describe(self):
        return "%s in [%g, %g]%s" % (self.name, self.low, self.high, " (log)" if self.log else "")

    def as_dict(self):
        return {"name": self.name, "kind": self.kind, "low": self.low, "high": self.high, "log": self.log}


def schema_path(setup):
    return os.path.join(REPOSITORY, PROFILE_FOLDERS[setup], "schema.yaml")


def tunable_ranges(setup):
    """name -> (type, lo, hi, default, lo_open) of the node's tunable
    parameters (lo_open: the range is (0, hi], 0 itself refused), and where
    they came from."""
    path = schema_path(setup)
    reader = os.path.join(REPOSITORY, SCHEMA_READER)
    if os.path.exists(path) and os.path.exists(reader):
        loader_spec = importlib.util.spec_from_file_location("param_schema", reader)
        module = importlib.util.module_from_spec(loader_spec)
        try:
            loader_spec.loader.exec_module(module)
            schema = module.Schema(path)
            return {p.name: (p.type, p.range.lo, p.range.hi, p.default, bool(p.range.lo_open))
                    for p in schema.params if p.tunable and p.type in ("double", "int")}, os.path.relpath(
                        path, REPOSITORY)
        except Exception as error:  # the schema reader's own refusal, or a reader of another shape
            raise SpaceError("cannot take the ranges from %s: %s" % (os.path.relpath(path, REPOSITORY), error))
    if setup in CFG_FILES:
        cfg = os.path.join(REPOSITORY, CFG_FILES[setup])
        return cfg_ranges(cfg), CFG_FILES[setup]
    raise SpaceError("the %s setup's node has no parameter schema (%s) to take ranges from" % (
        setup, os.path.relpath(path, REPOSITORY)))


def cfg_ranges(path):
    """The parameters a dynamic_reconfigure .cfg declares, read by running it
    with a generator that only takes note."""
    found = {}

    class Group:
        def add(self, name, type_, level, description, default=None, min=None, max=None, *rest):
            kind = {"double_t": "double", "int_t": "int"}.get(type_)
            if kind is not None:
                found[name] = (kind, float(min), float(max), default, False)

        def add_group(self, *args, **kwargs):
            return Group()

    class Generator(Group):
        def generate(self, *args):
            return 0

    fake = types.ModuleType("dynamic_reconfigure.parameter_generator_catkin")
    fake.ParameterGenerator = Generator
    for name in ("double_t", "int_t", "bool_t", "str_t"):
        setattr(fake, name, name)
    saved = {k: sys.modules.get(k) for k in ("dynamic_reconfigure", fake.__name__)}
    sys.modules["dynamic_reconfigure"] = types.ModuleType("dynamic_reconfigure")
    sys.modules[fake.__name__] = fake
    try:
        runpy.run_path(path, init_globals={"exit": lambda status=0: None})
    finally:
        for k, v in saved.items():
            if v is None:
                sys.modules.pop(k, None)
            else:
                sys.modules[k] = v
    return found


def parse_params(text, ranges, source):
    """Dimensions for `a,b=lo:hi,c=lo:hi:log`."""
    dims = []
    for item in [t.strip() for t in text.split(",") if t.strip()]:
        name, _, given = item.partition("=")
        if name not in ranges:
            raise SpaceError("%s is not a tunable parameter of %s (tunable: %s)" % (name, source, ", ".join(
                sorted(ranges))))
        kind, lo, hi, _, lo_open = ranges[name]
        if given:
            dims.append(_narrowed(name, kind, lo, hi, lo_open, given, source))
        else:
            dims.append(_default_dimension(name, kind, lo, hi, lo_open))
    if not dims:
        raise SpaceError("--params names no parameter")
    names = [d.name for d in dims]
    if len(set(names)) != len(names):
        raise SpaceError("--params names a parameter twice")
    return dims


def _default_dimension(name, kind, lo, hi, lo_open):
    if not (math.isfinite(lo) and math.isfinite(hi)):
        raise SpaceError("%s has the open range [%g, %g]: give the range to search (%s=LO:HI)" % (name, lo, hi, name))
    if lo_open and lo == 0:
        return Dimension(name, kind, hi * OPEN_FLOOR, hi, True)
    if lo > 0 and hi / lo >= LOG_SPAN:
        return Dimension(name, kind, lo, hi, True)
    if lo == 0 and hi > 1000 and kind == "double":
        return Dimension(name, kind, hi * ZERO_FLOOR, hi, True)
    return Dimension(name, kind, lo, hi, False)


def _narrowed(name, kind, lo, hi, lo_open, given, source):
    parts = given.split(":")
    log = len(parts) == 3 and parts[2] == "log"
    if len(parts) not in (2, 3) or (len(parts) == 3 and not log):
        raise SpaceError("%s=%s: a range is LO:HI or LO:HI:log" % (name, given))
    try:
        low, high = float(parts[0]), float(parts[1])
    except ValueError:
        raise SpaceError("%s=%s: LO and HI are numbers" % (name, given))
    if not (math.isfinite(low) and math.isfinite(high) and low < high):
        raise SpaceError("%s=%s: LO < HI, both finite" % (name, given))
    if low < lo or high > hi or (lo_open and low <= lo):
        raise SpaceError("%s=%s lies outside the range %s%g, %g] of %s" % (name, given, "(" if lo_open else "[", lo,
                                                                       hi, source))
    if log and low <= 0:
        raise SpaceError("%s=%s: a log range starts above 0" % (name, given))
    if kind == "int" and not (low.is_integer() and high.is_integer()):
        raise SpaceError("%s=%s: an int parameter takes whole bounds" % (name, given))
    return Dimension(name, kind, int(low) if kind == "int" else low, int(high) if kind == "int" else high, log)
