"""The parameter schemas of the repository (<package>/config/<node>/schema.yaml)
and the files beside them: the committed builtin.yaml and parameters.md are
what the schema makes (run the generator's `generate` to refresh them), and
every other profile file there names only the node's parameters, each with a
value the node takes, and keeps the rules between parameters."""
import glob
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "node_support", "scripts"))

import param_schema  # noqa: E402
import param_schema_writers  # noqa: E402

SCHEMAS = sorted(glob.glob(os.path.join(ROOT, "*", "config", "*", "schema.yaml")))
VEHICLE = os.path.join(ROOT, "vehicle_work", "config", "nmpc_vehicle_node", "schema.yaml")


def read(path):
    with open(path) as f:
        return f.read()


class CommittedFiles(unittest.TestCase):
    def test_there_are_schemas(self):
        self.assertIn(VEHICLE, SCHEMAS)

    def test_builtin_profile_and_table_are_fresh(self):
        for path in SCHEMAS:
            schema = param_schema.Schema(path)
            folder = os.path.dirname(path)
            fix = "python3 node_support/scripts/param_schema.py generate %s --yaml %s --markdown %s" % (
                os.path.relpath(path, ROOT), os.path.relpath(os.path.join(folder, "builtin.yaml"), ROOT),
                os.path.relpath(os.path.join(folder, "parameters.md"), ROOT))
            self.assertEqual(read(os.path.join(folder, "builtin.yaml")), param_schema_writers.yaml_text(schema),
                             "stale builtin.yaml; run: " + fix)
            self.assertEqual(read(os.path.join(folder, "parameters.md")), param_schema_writers.markdown_text(schema),
                             "stale parameters.md; run: " + fix)

    def test_every_profile_file_passes_its_schema(self):
        for path in SCHEMAS:
            schema = param_schema.Schema(path)
            profiles = [p for p in glob.glob(os.path.join(os.path.dirname(path), "*.yaml")) if p != path]
            self.assertTrue(profiles, path)
            for profile in profiles:
                self.assertEqual(param_schema.profile_refusals(schema, profile), [], profile)


class ProfileCheck(unittest.TestCase):
    """What the profile check refuses, on a profile written for the test."""

    def refusals(self, text):
        with tempfile.NamedTemporaryFile("w", suffix=".yaml", delete=False) as f:
            f.write(text)
        try:
            return param_schema.profile_refusals(param_schema.Schema(VEHICLE), f.name)
        finally:
            os.unlink(f.name)

    def test_refusals_name_the_parameter(self):
        cases = [
            ("w_lateral_eror: 5000.0\n", "unknown parameter w_lateral_eror"),
            ("v_target: 99.0\n", "parameter v_target must lie within (0, 5]"),
            ("v_target: 0.0\n", "parameter v_target must not be 0"),
            ("passes: 0\n", "parameter passes must lie within"),
            ("pred_horizon: 2.5\n", "parameter pred_horizon must be an integer"),
            ("dt: .nan\n", "parameter dt must be a finite number"),
            ("solver_eps_abs: 1e-06\n", "parameter solver_eps_abs must be a number"),  # rosparam reads a string
            ("zero_order_hold: 1\n", "parameter zero_order_hold must be true or false"),
            ("pred_horizon: 4\ncontrol_horizon: 5\n", "breaks control_horizon <= pred_horizon"),
            ("solver_eps_abs: 0.0\nsolver_eps_rel: 0.0\n", "breaks solver_eps_abs > 0 or solver_eps_rel > 0"),
        ]
        for text, expected in cases:
            found = self.refusals(text)
            self.assertEqual(len(found), 1, (text, found))
            self.assertIn(expected, found[0], text)

    def test_a_good_profile_passes(self):
        self.assertEqual(self.refusals("v_target: 5\npasses: 1\npred_horizon: 50\ncontrol_horizon: 50\n"), [])


class SchemaFormat(unittest.TestCase):
    def test_ranges(self):
        table = [
            ("(0, 5]", "double", [(5.0, ""), (0.0, "must not be 0"), (5.5, "must lie within")]),
            ("[1, 50]", "int", [(1, ""), (50, ""), (51, "must lie within"), (True, "must be an integer")]),
            ("[0, inf)", "double", [(1e300, ""), (-1e-300, "must lie within"), (float("inf"), "must be a finite")]),
            ("nonzero", "double", [(-3.0, ""), (0.0, "must not be 0")]),
            ("non-empty", "string", [("a", ""), ("", "must not be empty"), (1, "must be a string")]),
        ]
        for text, type_, values in table:
            r = param_schema.Range(text, type_)
            for v, why in values:
                got = r.refusal(v, type_)
                self.assertTrue(got.startswith(why) if why else got == "", (text, v, got))

    def test_bad_schemas_are_refused(self):
        bad = [
            "- {name: a, type: float, default: 1.0, meaning: m}",
            "- {name: a, type: double, default: 9.0, range: '[0, 5]', meaning: m}",
            "- {name: a, type: double, default: 1.0, range: '(1, 5]', meaning: m}",
            "- {name: a, type: double, meaning: m}",
            "- {name: a, type: double, default: 1.0, meaning: m, colour: red}",
            "- {name: a, type: double, default: 1.0, meaning: m}\n      - {name: a, type: int, default: 1, meaning: m}",
        ]
        for params in bad:
            text = "node: n\ntitle: t\ngroups:\n  - group: g\n    parameters:\n      %s\n" % params
            folder = tempfile.mkdtemp()
            path = os.path.join(folder, "schema.yaml")
            try:
                with open(path, "w") as f:
                    f.write(text)
                with self.assertRaises(param_schema.SchemaError, msg=params):
                    param_schema.Schema(path)
            finally:
                os.unlink(path)
                os.rmdir(folder)


if __name__ == "__main__":
    unittest.main()
