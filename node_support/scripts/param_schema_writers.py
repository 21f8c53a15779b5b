"""What the build makes of a node's parameter schema (param_schema.py): the
C++ header of built-in values, visitors and rules, the dynamic_reconfigure
.cfg of the tunable parameters, the built-in profile and the Markdown table.
Each writer returns the file's text; the same text is what the repository's
committed copies must hold."""
import os

from param_schema import INF, repo_root, rule_tokens


def cpp_double(v):
    if v == INF:
        return "std::numeric_limits<double>::infinity()"
    if v == -INF:
        return "-std::numeric_limits<double>::infinity()"
    text = repr(float(v))
    return text if ("." in text or "e" in text) else text + ".0"


def cpp_value(p, v):
    if p.type == "double":
        return cpp_double(v)
    if p.type == "int":
        return str(int(v))
    if p.type == "bool":
        return "true" if v else "false"
    return '"%s"' % v.replace("\\", "\\\\").replace('"', '\\"')


def yaml_value(p, v):
    if p.type == "double":
        # A number as YAML 1.1 (rosparam) reads one: "1e-06" would be a string.
        text = repr(float(v))
        mantissa, e, exponent = text.partition("e")
        return mantissa + ("" if "." in mantissa else ".0") + e + exponent if e else text
    if p.type == "int":
        return str(int(v))
    if p.type == "bool":
        return "true" if v else "false"
    return '"%s"' % v


def doc_value(p, v):
    if v is None:
        return "(set at start)"
    return yaml_value(p, v)


def generated_line(schema, comment):
    rel = os.path.relpath(schema.path, repo_root(schema.path))
    return "%s Made from %s by node_support/scripts/param_schema.py; edit the schema, not this file." % (comment, rel)


def range_check(r, type_):
    """node_support's check (param_value.h) of a Range, as C++."""
    if type_ == "bool":
        return None
    if type_ == "string":
        return "node_support::StringCheck::NonEmpty" if r.nonempty else "node_support::StringCheck::Any"
    if type_ == "int":
        if r.lo == -INF and r.hi == INF:
            return "node_support::IntRange::any()"
        if r.hi == INF:
            return "node_support::IntRange::atLeast(%d)" % r.lo
        return "node_support::IntRange::between(%d, %d)" % (r.lo, r.hi)
    if r.nonzero:
        return "node_support::DoubleRange::nonZero()"
    if r.lo_open:
        if r.hi == INF:
            return "node_support::DoubleRange::positive()"
        return "node_support::DoubleRange{0.0, %s, false}" % cpp_double(r.hi)
    if r.lo == -INF and r.hi == INF:
        return "node_support::DoubleRange::any()"
    if r.hi == INF:
        return "node_support::DoubleRange::atLeast(%s)" % cpp_double(r.lo)
    if r.lo == -INF:
        return "node_support::DoubleRange{-std::numeric_limits<double>::max(), %s, true}" % cpp_double(r.hi)
    return "node_support::DoubleRange::between(%s, %s)" % (cpp_double(r.lo), cpp_double(r.hi))


def visit_line(p, indent="  "):
    check = range_check(p.range, p.type)
    args = "" if check is None else ", " + check
    if p.enum is not None:
        var = p.name
        return [
            "%s{" % indent,
            "%s  bool %s = c->%s == %s;" % (indent, var, p.field, p.enum[True]),
            '%s  visit("%s", &%s);' % (indent, p.name, var),
            "%s  c->%s = %s ? %s : %s;" % (indent, p.field, var, p.enum[True], p.enum[False]),
            "%s}" % indent,
        ]
    if p.store is not None:
        return [
            "%s{" % indent,
            "%s  int %s = static_cast<int>(c->%s);" % (indent, p.name, p.field),
            '%s  visit("%s", &%s%s);' % (indent, p.name, p.name, args),
            "%s  c->%s = static_cast<%s>(%s);" % (indent, p.field, p.store, p.name),
            "%s}" % indent,
        ]
    return ['%svisit("%s", &c->%s%s);' % (indent, p.name, p.field, args)]


def default_line(p):
    if p.enum is not None:
        return "  c->%s = %s;" % (p.field, p.enum[bool(p.default)])
    if p.store is not None:
        return "  c->%s = static_cast<%s>(%s);" % (p.field, p.store, int(p.default))
    return "  c->%s = %s;" % (p.field, cpp_value(p, p.default))


def cpp_rule(schema, rule):
    out = []
    for t in rule_tokens(schema, rule):
        if t in schema.by_name:
            p = schema.by_name[t]
            out.append("static_cast<double>(c.%s)" % p.field if p.enum is None else
                       "(c.%s == %s)" % (p.field, p.enum[True]))
        else:
            out.append({"and": "&&", "or": "||", "not": "!"}.get(t, t))
    return " ".join(out)


def header_text(schema):
    cpp = schema.cpp
    n, cfg = cpp["name"], cpp["config"]
    visited = schema.visited()
    lines = [
        "#pragma once",
        generated_line(schema, "//"),
        "//",
        "// %s: every private parameter as visit(name, field, check...) over a" % schema.title,
        "// %s (node_support/param_value.h's checks), the built-in values, the" % cfg,
        "// tunable ones and the rules between parameters.",
        "",
        "#include <limits>",
        "#include <string>",
        "",
        "#include <node_support/param_value.h>",
        "#include <%s>" % cpp["include"],
        "",
        "namespace %s" % cpp["namespace"],
        "{",
        "// Every visited parameter's built-in value, written into *c.",
        "inline void set%sParamDefaults(%s* c)" % (n, cfg),
        "{",
    ]
    lines += [default_line(p) for p in visited]
    lines += ["}", "", "// Every parameter the node reads through %s, in the schema's order." % cfg,
              "template <class Visit>", "void visit%sParams(%s* c, Visit&& visit)" % (n, cfg), "{"]
    for p in visited:
        lines += visit_line(p)
    lines += ["}", "", "// The parameters that may change while the node runs.", "template <class Visit>",
              "void visit%sTunableParams(%s* c, Visit&& visit)" % (n, cfg), "{"]
    tunables = [p for p in visited if p.tunable]
    if not tunables:
        lines += ["  (void)c;", "  (void)visit;"]
    for p in tunables:
        lines += visit_line(p)
    lines += ["}", "", "// Copies the tunable parameters' fields of `from` into *to, the others left alone.",
              "inline void copy%sTunableParams(const %s& from, %s* to)" % (n, cfg, cfg), "{"]
    if not tunables:
        lines += ["  (void)from;", "  (void)to;"]
    lines += ["  to->%s = from.%s;" % (p.field, p.field) for p in tunables]
    lines += ["}", "",
              "// The first rule between parameters that c breaks, as a refusal (\"\": none).",
              "inline std::string %sParamRuleRefusal(const %s& c)" % (n[0].lower() + n[1:], cfg), "{"]
    if not schema.rules:
        lines.append("  (void)c;")
    for rule, why in schema.rules:
        lines += ["  if (!(%s))" % cpp_rule(schema, rule),
                  '    return "%s (%s)";' % (rule, why.replace('"', '\\"'))]
    lines += ['  return "";', "}", "",
              "// Every name of the node's private namespace that it reads (the visited ones",
              "// and those it reads itself), for the warning on unknown names.",
              "inline const char* const* %sParamNames()" % (n[0].lower() + n[1:]), "{",
              "  static const char* const names[] = {%s, nullptr};" % ", ".join('"%s"' % p.name for p in schema.params),
              "  return names;", "}", "}  // namespace %s" % cpp["namespace"], ""]
    return "\n".join(lines)


def cfg_text(schema):
    pkg = os.path.basename(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(schema.path)))))
    lines = [
        "#!/usr/bin/env python3",
        generated_line(schema, "#"),
        '"""%s: the parameters that may change while it runs, with the ranges' % schema.title,
        'of its start-up checks (the node refuses a value outside them, or one that breaks',
        'a rule between parameters, and keeps the previous one)."""',
        "",
        "from dynamic_reconfigure.parameter_generator_catkin import ParameterGenerator, bool_t, double_t, int_t",
        "",
        "gen = ParameterGenerator()",
    ]
    groups = {}
    for p in schema.params:
        if not p.tunable:
            continue
        if p.group not in groups:
            groups[p.group] = "group_%d" % len(groups)
            lines.append('%s = gen.add_group("%s")' % (groups[p.group], p.group))
        kind = {"double": "double_t", "int": "int_t", "bool": "bool_t"}[p.type]
        args = [repr(p.name), kind, "0", repr(p.meaning + (", " + p.unit if p.unit else "")),
                yaml_value(p, p.default).replace("true", "True").replace("false", "False")]
        if p.type != "bool":
            lo = p.range.lo if p.range.lo != -INF else None
            hi = p.range.hi if p.range.hi != INF else None
            fmt = (lambda v: repr(float(v))) if p.type == "double" else (lambda v: str(int(v)))
            if lo is not None:
                args.append("min=" + fmt(lo))
            if hi is not None:
                args.append("max=" + fmt(hi))
        lines.append("%s.add(%s)" % (groups[p.group], ", ".join(args)))
    lines += ["", 'exit(gen.generate("%s", "%s", "%s"))' % (pkg, schema.node, schema.tuning), ""]
    return "\n".join(lines)


def yaml_text(schema):
    lines = [generated_line(schema, "#"),
             "# %s, built-in profile: every parameter at its built-in value" % schema.title,
             "# (loading this file changes nothing). The table of meanings and ranges:",
             "# parameters.md beside this file."]
    own = [p for p in schema.params if p.own]
    if own:
        lines.append("# The node reads these itself (not listed, their values as the node starts):")
        lines.append("# " + ", ".join("%s (%s)" % (p.name, doc_value(p, p.default)) for p in own) + ".")
    for group, meaning in schema.groups:
        params = [p for p in schema.params if p.group == group and not p.own]
        if not params:
            continue
        lines += ["", "# %s%s" % (group, ": " + meaning if meaning else "")]
        width = max(len(p.name) + 2 + len(yaml_value(p, p.default)) for p in params)
        for p in params:
            text = "%s: %s" % (p.name, yaml_value(p, p.default))
            unit = " (%s)" % p.unit if p.unit else ""
            lines.append("%s  # %s%s" % (text.ljust(width), p.meaning, unit))
    return "\n".join(lines) + "\n"


def markdown_text(schema):
    lines = [generated_line(schema, "<!--") + " -->", "", "# Parameters of %s" % schema.title, "",
             "Private parameters (`~name`). Tunable ones change while the node runs (dynamic_reconfigure, "
             "`%s`); a value outside its range, or one that breaks a rule below, is refused at start "
             "(exit 1) and while running (the previous value stays)." % (schema.tuning or "none"), ""]
    for group, meaning in schema.groups:
        params = [p for p in schema.params if p.group == group]
        if not params:
            continue
        lines += ["## %s" % group, ""]
        if meaning:
            lines += [meaning, ""]
        lines += ["| name | type | default | unit | range | tunable | meaning |", "|---|---|---|---|---|---|---|"]
        for p in params:
            lines.append("| `%s` | %s | %s | %s | %s | %s | %s |" % (
                p.name, p.type, doc_value(p, p.default), p.unit, p.range.text.replace("|", "\\|"),
                "yes" if p.tunable else "", p.meaning.replace("|", "\\|")))
        lines.append("")
    if schema.rules:
        lines += ["## Rules between parameters", ""]
        lines += ["- `%s`: %s" % (rule, why) for rule, why in schema.rules]
        lines.append("")
    return "\n".join(lines)


def write_if_changed(path, text, executable=False):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    old = None
    if os.path.exists(path):
        with open(path) as f:
            old = f.read()
    if old != text:
        with open(path, "w") as f:
            f.write(text)
    if executable:
        os.chmod(path, 0o755)

