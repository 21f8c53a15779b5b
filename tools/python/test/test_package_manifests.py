"""Every package's package.xml against what its CMake files use: each
find_package (catkin's COMPONENTS one by one, loops over lists expanded),
catkin_add_gtest, add_rostest and catkin_add_nosetests names a key that
package.xml declares; and each package of this repository that package.xml
declares as a build dependency is one its CMake files find (test and run
dependencies may be used by launch files alone)."""

import glob
import os
import re
import unittest
import xml.etree.ElementTree as ET

REPOSITORY = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))

# CMake package names whose rosdep key is spelled otherwise; None: CMake's own.
KEYS = {"Eigen3": "eigen", "GTest": "gtest", "ZLIB": "zlib", "nlohmann_json": "nlohmann-json-dev",
        "Threads": None, "PythonInterp": None}
# CMake calls that use a package without find_package.
IMPLIED = {"catkin_add_gtest": "gtest", "add_rostest": "rostest", "add_rostest_gtest": "rostest",
           "catkin_add_nosetests": "python3-nose"}
# Built only on request (-DUSE_SYSTEM_OSQP=ON): the system solver in place of admm_qp.
OPTIONAL = {"qp_layer": {"osqp"}}
TAGS = ("depend", "build_depend", "test_depend", "buildtool_depend", "exec_depend", "build_export_depend")


def packages():
    found = {}
    for manifest in glob.glob(os.path.join(REPOSITORY, "**", "package.xml"), recursive=True):
        relative = os.path.relpath(manifest, REPOSITORY)
        if relative.startswith("."):
            continue
        found[ET.parse(manifest).getroot().findtext("name").strip()] = os.path.dirname(manifest)
    return found


def declared_keys(folder, tags=TAGS):
    root = ET.parse(os.path.join(folder, "package.xml")).getroot()
    return {e.text.strip() for tag in tags for e in root.findall(tag)}


def cmake_files(folder):
    files = glob.glob(os.path.join(folder, "**", "CMakeLists.txt"), recursive=True)
    return files + glob.glob(os.path.join(folder, "**", "*.cmake"), recursive=True)


def used_keys(folder):
    """The keys a package's CMake files use."""
    used = set()
    for path in cmake_files(folder):
        with open(path) as f:
            text = re.sub(r"#[^\n]*", "", f.read())
        loops = {m.group(1): m.group(2).split() for m in re.finditer(r"foreach\((\w+)\s+([^)]*)\)", text)}
        for m in re.finditer(r"find_package\(([^)]*)\)", text):
            words = m.group(1).split()
            names = loops.get(words[0][2:-1], []) if words[0].startswith("${") else [words[0]]
            if words[0] == "catkin" and "COMPONENTS" in words:
                names += [w for w in words[words.index("COMPONENTS") + 1:] if not w.isupper()]
            for name in names:
                key = KEYS.get(name, name)
                if key:
                    used.add(key)
        for call, key in IMPLIED.items():
            if re.search(r"\b%s\(" % call, text):
                used.add(key)
    return used


class PackageManifests(unittest.TestCase):
    def test_the_packages_are_found(self):
        self.assertLessEqual({"vehicle_work", "car_model", "vehicle_sim", "closed_loop", "tracks"}, set(packages()))

    def test_every_key_the_build_uses_is_declared(self):
        faults = []
        for name, folder in sorted(packages().items()):
            missing = used_keys(folder) - declared_keys(folder) - {"catkin"} - OPTIONAL.get(name, set())
            if missing:
                faults.append("%s/package.xml lacks %s" % (os.path.relpath(folder, REPOSITORY), sorted(missing)))
        self.assertFalse(faults, "; ".join(faults))

    def test_every_own_build_dependency_is_found(self):
        own = set(packages())
        faults = []
        for name, folder in sorted(packages().items()):
            unused = (declared_keys(folder, ("depend", "build_depend")) & own) - used_keys(folder)
            if unused:
                faults.append("%s declares %s, which its CMake files never find" % (name, sorted(unused)))
        self.assertFalse(faults, "; ".join(faults))

    def test_a_missing_key_is_seen(self):
        # The check itself: vehicle_work's CMake uses Eigen3, spelled "eigen" in package.xml.
        self.assertIn("eigen", used_keys(packages()["vehicle_work"]))
        self.assertIn("benchmark", used_keys(packages()["vehicle_work"]))


if __name__ == "__main__":
    unittest.main()
