#!/usr/bin/python3
"""A node's parameters written once: the schema file of a node
(<package>/config/<node>/schema.yaml) and what is made of it.

    param_schema.py generate SCHEMA [--header H] [--cfg C] [--yaml Y] [--markdown M]
    param_schema.py check-profile SCHEMA PROFILE...
    param_schema.py show SCHEMA NAME            (one parameter's facts, for scripts)

`generate` writes the C++ header (built-in values, typed visitors, the rules
between parameters), the dynamic_reconfigure .cfg of the tunable parameters,
the built-in profile and the Markdown table (param_schema_writers.py beside
this file). `check-profile` says for every
profile file which names are unknown and which values a node would refuse;
exit 1 when any.

The schema (YAML):

    node: nmpc_vehicle_node
    title: On-vehicle NMPC node ("controller_nmpc")
    cpp: {namespace: VehicleWork, config: VehicleConfig, name: Vehicle,
          include: controller_nmpc_real/vehicle_tick.h}
    tuning: VehicleTuning             # the .cfg's class (omit: nothing tunable)
    variant: vehicle                  # picks the variant of a shared group's values
    groups:
      - group: tick
        meaning: ...
        parameters:
          - {name: v_target, type: double, default: 0.6, unit: m/s, range: "(0, 5]",
             tunable: true, meaning: reference and commanded speed}
      - include: vehicle_work/config/nmpc_controller.yaml   # groups shared by nodes
    rules:
      - {rule: control_horizon <= pred_horizon, why: ...}

A parameter: name, type (double, int, bool, string), default, unit, range,
meaning; optional: tunable (false), field (the config's member it fills,
default its name), store (the C++ type of an int field that is not int),
enum (a bool stored as one of two enumerators: {true: A, false: B}), own (the
node reads it itself: not in the visitor; default null: computed at start).
Any of default, range, meaning may be a map from variant to value.

Ranges: any; [a, b]; [a, inf); (0, b]; (0, inf); nonzero (doubles);
non-empty (strings). Every double must be finite whatever its range.
"""
import argparse
import math
import os
import re
import sys

import yaml

TYPES = ("double", "int", "bool", "string")
INF = float("inf")


class SchemaError(Exception):
    pass


# ---------------------------------------------------------------- reading


def repo_root(path):
    """The folder that holds the packages: the parent of the first folder
    above `path` with a package.xml."""
    folder = os.path.dirname(os.path.abspath(path))
    while folder != "/":
        if os.path.exists(os.path.join(folder, "package.xml")):
            return os.path.dirname(folder)
        folder = os.path.dirname(folder)
    raise SchemaError("%s lies in no package" % path)


def pick(value, variant):
    if isinstance(value, dict) and not isinstance(value, Range):
        if variant not in value:
            raise SchemaError("no value for variant %r in %r" % (variant, value))
        return value[variant]
    return value


class Range:
    """Inclusive bounds; lo_open only at 0 (a positive value)."""

    def __init__(self, text, type_):
        self.text = text
        self.lo, self.hi, self.lo_open, self.nonzero, self.nonempty = -INF, INF, False, False, False
        t = text.strip()
        if type_ == "bool":
            if t not in ("", "any"):
                raise SchemaError("a bool takes no range, got %r" % text)
            return
        if type_ == "string":
            if t == "non-empty":
                self.nonempty = True
            elif t not in ("", "any"):
                raise SchemaError("a string's range is any or non-empty, got %r" % text)
            return
        if t in ("", "any"):
            return
        if t == "nonzero" and type_ == "double":
            self.nonzero = True
            return
        m = re.fullmatch(r"([\[(])\s*([^,]+?)\s*,\s*([^\])]+?)\s*([\])])", t)
        if not m:
            raise SchemaError("cannot read the range %r" % text)
        lo, hi = number(m.group(2)), number(m.group(3))
        if m.group(4) == ")" and hi != INF:
            raise SchemaError("an open upper bound must be inf: %r" % text)
        if m.group(1) == "(":
            if lo == 0.0 and type_ == "double":
                self.lo_open = True
            elif lo != -INF:
                raise SchemaError("an open lower bound must be 0 or -inf: %r" % text)
        if type_ == "int" and (not is_whole(lo) or not is_whole(hi)):
            raise SchemaError("an int range takes whole bounds: %r" % text)
        if lo > hi:
            raise SchemaError("empty range %r" % text)
        self.lo, self.hi = lo, hi

    def refusal(self, v, type_):
        """Why v is refused ("" when accepted), as the node would say it."""
        if type_ == "double":
            if isinstance(v, bool) or not isinstance(v, (int, float)):
                return "must be a number, got %r" % (v,)
            if not math.isfinite(v):
                return "must be a finite number, got %r" % (v,)
        elif type_ == "int":
            if isinstance(v, bool) or not isinstance(v, (int, float)) or not is_whole(v):
                return "must be an integer, got %r" % (v,)
        elif type_ == "bool":
            return "" if isinstance(v, bool) else "must be true or false, got %r" % (v,)
        elif type_ == "string":
            if not isinstance(v, str):
                return "must be a string, got %r" % (v,)
            return "must not be empty" if self.nonempty and v == "" else ""
        if v < self.lo or v > self.hi:
            return "must lie within %s, got %r" % (self.text, v)
        if (self.lo_open or self.nonzero) and v == 0:
            return "must not be 0"
        return ""


def number(text):
    t = text.strip()
    if t in ("inf", "+inf"):
        return INF
    if t == "-inf":
        return -INF
    try:
        return float(t)
    except ValueError:
        raise SchemaError("not a number: %r" % text)


def is_whole(v):
    return math.isinf(v) or float(v) == math.floor(v)


class Param:
    KEYS = {"name", "type", "default", "unit", "range", "meaning", "tunable", "field", "store", "enum", "own"}

    def __init__(self, entry, group, variant, where):
        unknown = set(entry) - self.KEYS
        if unknown:
            raise SchemaError("%s: unknown keys %s" % (where, ", ".join(sorted(unknown))))
        for key in ("name", "type", "meaning"):
            if key not in entry:
                raise SchemaError("%s: a parameter without %s" % (where, key))
        self.name = entry["name"]
        self.type = entry["type"]
        if self.type not in TYPES:
            raise SchemaError("%s: %s has the unknown type %r" % (where, self.name, self.type))
        self.group = group
        self.own = bool(entry.get("own", False))
        self.default = pick(entry.get("default"), variant)
        self.unit = pick(entry.get("unit", ""), variant) or ""
        self.range = Range(str(pick(entry.get("range", "any"), variant)), self.type)
        self.meaning = pick(entry["meaning"], variant)
        self.tunable = bool(pick(entry.get("tunable", False), variant))
        self.field = entry.get("field", self.name)
        self.store = entry.get("store")
        self.enum = entry.get("enum")
        if self.enum is not None and (self.type != "bool" or set(self.enum) != {True, False}):
            raise SchemaError("%s: %s: enum is a map {true: A, false: B} of a bool" % (where, self.name))
        if self.store is not None and self.type != "int":
            raise SchemaError("%s: %s: store is for int parameters" % (where, self.name))
        if self.tunable and (self.type not in ("double", "int", "bool") or self.own or self.enum or self.store):
            raise SchemaError("%s: %s cannot be tunable" % (where, self.name))
        if self.default is None:
            if not self.own:
                raise SchemaError("%s: %s has no default" % (where, self.name))
        else:
            if self.type == "double" and isinstance(self.default, int) and not isinstance(self.default, bool):
                self.default = float(self.default)
            why = self.range.refusal(self.default, self.type)
            if why:
                raise SchemaError("%s: the default of %s %s" % (where, self.name, why))


class Schema:
    def __init__(self, path):
        self.path = path
        with open(path) as f:
            doc = yaml.safe_load(f)
        for key in ("node", "title", "groups"):
            if key not in doc:
                raise SchemaError("%s: no %s" % (path, key))
        self.node = doc["node"]
        self.title = doc["title"]
        self.cpp = doc.get("cpp")
        self.tuning = doc.get("tuning")
        self.variant = doc.get("variant")
        self.files = [path]  # this one and those it includes
        self.groups = []  # (name, meaning)
        self.params = []
        self.rules = []  # (rule text, why)
        self._add_groups(doc["groups"], path)
        self._add_rules(doc.get("rules") or [], path)
        names = [p.name for p in self.params]
        twice = sorted({n for n in names if names.count(n) > 1})
        if twice:
            raise SchemaError("%s: named twice: %s" % (path, ", ".join(twice)))
        self.by_name = {p.name: p for p in self.params}
        if self.tuning is None and any(p.tunable for p in self.params):
            raise SchemaError("%s: tunable parameters but no tuning class" % path)
        for rule, _ in self.rules:
            broken = rule_refusal(self, rule, self.defaults())
            if broken:
                raise SchemaError("%s: the defaults break the rule %s" % (path, rule))

    def _add_groups(self, groups, where):
        for g in groups:
            if "include" in g:
                shared = os.path.join(repo_root(self.path), g["include"])
                self.files.append(shared)
                with open(shared) as f:
                    doc = yaml.safe_load(f)
                self._add_groups(doc["groups"], shared)
                self._add_rules(doc.get("rules") or [], shared)
                continue
            self.groups.append((g["group"], g.get("meaning", "")))
            for entry in g.get("parameters") or []:
                self.params.append(Param(entry, g["group"], self.variant, where))

    def _add_rules(self, rules, where):
        for r in rules:
            if "rule" not in r or "why" not in r:
                raise SchemaError("%s: a rule needs rule and why" % where)
            self.rules.append((r["rule"], r["why"]))

    def defaults(self):
        return {p.name: p.default for p in self.params if p.default is not None}

    def visited(self):
        return [p for p in self.params if not p.own]


RULE_TOKEN = re.compile(r"[A-Za-z_][A-Za-z_0-9]*|<=|>=|==|!=|<|>|\*|/|\+|-|\(|\)|\d+(?:\.\d*)?(?:e[-+]?\d+)?|\s+")


def rule_tokens(schema, rule):
    tokens = []
    pos = 0
    while pos < len(rule):
        m = RULE_TOKEN.match(rule, pos)
        if not m:
            raise SchemaError("cannot read the rule %r at %r" % (rule, rule[pos:]))
        tok = m.group(0)
        pos = m.end()
        if tok.isspace():
            continue
        if re.fullmatch(r"[A-Za-z_]\w*", tok) and tok not in ("and", "or", "not"):
            if tok not in schema.by_name:
                raise SchemaError("the rule %r names %s, not a parameter" % (rule, tok))
        tokens.append(tok)
    return tokens


def rule_refusal(schema, rule, values):
    """True when `values` (name -> value) break `rule`."""
    expr = " ".join("values[%r]" % t if re.fullmatch(r"[A-Za-z_]\w*", t) and t not in ("and", "or", "not")
                    else t for t in rule_tokens(schema, rule))
    return not eval(expr, {"__builtins__": {}}, {"values": values})  # the schema's own text, no outside input


# ---------------------------------------------------------------- profiles


def profile_refusals(schema, profile_path):
    """Every problem of one profile file, as lines naming the parameter."""
    with open(profile_path) as f:
        doc = yaml.safe_load(f) or {}
    if not isinstance(doc, dict):
        return ["%s: not a map of names to values" % profile_path]
    out = []
    values = schema.defaults()
    for name, v in doc.items():
        p = schema.by_name.get(name)
        if p is None:
            out.append("%s: unknown parameter %s" % (profile_path, name))
            continue
        why = p.range.refusal(v, p.type)
        if why:
            out.append("%s: parameter %s %s" % (profile_path, name, why))
        values[name] = v
    if not out:
        for rule, why in schema.rules:
            if rule_refusal(schema, rule, values):
                out.append("%s: breaks %s (%s)" % (profile_path, rule, why))
    return out


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="verb", required=True)
    gen = sub.add_parser("generate")
    gen.add_argument("schema")
    gen.add_argument("--header")
    gen.add_argument("--cfg")
    gen.add_argument("--yaml")
    gen.add_argument("--markdown")
    chk = sub.add_parser("check-profile")
    chk.add_argument("schema")
    chk.add_argument("profiles", nargs="+")
    show = sub.add_parser("show")
    show.add_argument("schema")
    show.add_argument("name")
    args = parser.parse_args(argv)
    try:
        schema = Schema(args.schema)
        if args.verb == "generate":
            import param_schema_writers as w  # beside this file

            if args.header:
                w.write_if_changed(args.header, w.header_text(schema))
            if args.cfg:
                w.write_if_changed(args.cfg, w.cfg_text(schema), executable=True)
            if args.yaml:
                w.write_if_changed(args.yaml, w.yaml_text(schema))
            if args.markdown:
                w.write_if_changed(args.markdown, w.markdown_text(schema))
            print(";".join(os.path.abspath(f) for f in schema.files))  # what the build depends on
            return 0
        if args.verb == "show":
            p = schema.by_name.get(args.name)
            if p is None:
                print("param_schema: %s has no parameter %s" % (schema.node, args.name), file=sys.stderr)
                return 1
            print("%s %s %s %s" % (p.name, p.type, p.range.lo, p.range.hi))
            return 0
        problems = [line for profile in args.profiles for line in profile_refusals(schema, profile)]
        for line in problems:
            print(line)
        return 1 if problems else 0
    except (SchemaError, OSError, yaml.YAMLError) as e:
        print("param_schema: %s" % e, file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
