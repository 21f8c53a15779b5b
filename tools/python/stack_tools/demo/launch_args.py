"""The arguments a launch file declares, so that the demo passes an
argument only to a launch file that knows it (roslaunch refuses unknown
ones), and says so when a wanted one is missing."""
import os
import xml.etree.ElementTree as ET


def declared_args(launch_path):
    """Names of the <arg> elements at the top of a launch file."""
    try:
        root = ET.parse(launch_path).getroot()
    except (OSError, ET.ParseError) as err:
        raise ValueError("cannot read the launch file %s: %s" % (launch_path, err))
    return {arg.get("name") for arg in root.findall("arg") if arg.get("name")}


def setup_launch_file(setup):
    import rospkg
    return os.path.join(rospkg.RosPack().get_path("vehicle_sim"), "launch", "%s.launch" % setup)


def launch_arguments(declared, required, optional, launch_name):
    """["name:=value", ...]: every required argument (ValueError naming the
    first the launch file lacks) and the optional ones it declares."""
    missing = [name for name in required if name not in declared]
    if missing:
        raise ValueError("%s has no argument %s in this checkout (the option needs it)"
                         % (launch_name, ", ".join(sorted(missing))))
    args = dict(optional)
    args = {k: v for k, v in args.items() if k in declared}
    args.update(required)
    return ["%s:=%s" % (k, v) for k, v in args.items()]
