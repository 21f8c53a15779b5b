"""Starting and stopping the ROS processes of one demo run: a private master
on a free loopback port, a launch file, a bag recorder. Everything is started
in its own process group and stopped by its process id, so nothing is left
behind and nothing that this script did not start is touched."""
import os
import signal
import socket
import subprocess
import time


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def port_is_free(port):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as sock:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            sock.bind(("127.0.0.1", port))
        except OSError:
            return False
    return True


def loopback_env(port):
    env = dict(os.environ)
    env["ROS_MASTER_URI"] = "http://localhost:%d" % port
    env["ROS_HOSTNAME"] = "localhost"
    env.pop("ROS_IP", None)
    return env


def live_group_members(pgid):
    """Process ids of the live (not zombie) processes of a process group."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as handle:
                fields = handle.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if fields[0] != "Z" and int(fields[2]) == pgid:
            members.append(int(entry))
    return members


class Process:
    """One child process in a process group of its own, output to a log file."""

    def __init__(self, name, argv, env, log_path, cwd=None):
        self.name = name
        self.log_path = log_path
        self.log = open(log_path, "w")
        self.proc = subprocess.Popen(argv, env=env, cwd=cwd, stdout=self.log, stderr=subprocess.STDOUT,
                                     stdin=subprocess.DEVNULL, start_new_session=True)

    @property
    def pid(self):
        return self.proc.pid

    def running(self):
        return self.proc.poll() is None

    def group_alive(self):
        """Any live process of the group (the leader's children, such as the
        recorder that "rosbag record" starts, may outlive it; zombies that
        nobody reaps do not count)."""
        return bool(live_group_members(self.proc.pid))

    def stop(self, grace_s=15.0):
        """SIGINT to the group (roslaunch and rosbag shut down cleanly on it,
        the recorder closing its bag), then SIGTERM, then SIGKILL, each step
        only for what is still running. Returns the leader's exit status."""
        for sig, wait in ((signal.SIGINT, grace_s), (signal.SIGTERM, 5.0), (signal.SIGKILL, 5.0)):
            self.proc.poll()
            if not self.group_alive():
                break
            try:
                os.killpg(self.proc.pid, sig)
            except ProcessLookupError:
                break
            deadline = time.time() + wait
            while time.time() < deadline:
                self.proc.poll()  # reap the leader so it does not count as alive
                if not self.group_alive():
                    break
                time.sleep(0.05)
        status = self.proc.wait()
        self.log.close()
        return status


def start_master(port, log_dir, sleep=time.sleep):
    """A roscore on the port, once it answers. sleep is the waiting function
    (the demo's ends early on a stop request); whatever it raises, the
    master is stopped before it propagates."""
    env = loopback_env(port)
    master = Process("roscore", ["roscore", "-p", str(port)], env, os.path.join(log_dir, "roscore.log"))
    try:
        deadline = time.time() + 30.0
        while time.time() < deadline:
            if not master.running():
                raise RuntimeError("roscore ended at start-up, see %s" % master.log_path)
            with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as sock:
                if sock.connect_ex(("127.0.0.1", port)) == 0:
                    sleep(1.0)  # the parameter server and rosout come up right after
                    return master
            sleep(0.1)
        raise RuntimeError("roscore did not answer on port %d within 30 s" % port)
    except BaseException:
        master.stop()
        raise


def close_bag(bag_path):
    """Make sure the recording at bag_path is a closed, indexed bag. A
    recorder that ended on its SIGINT has renamed its "*.bag.active" to
    bag_path already; one that had to be killed leaves the ".active" file
    unindexed: it is indexed here and renamed. Returns the bag's path, or
    None when nothing was recorded."""
    active = bag_path + ".active"
    if os.path.exists(active):
        import rosbag
        bag = rosbag.Bag(active, "a", allow_unindexed=True)
        try:
            for _ in bag.reindex():
                pass
        finally:
            bag.close()
        os.replace(active, bag_path)
    return bag_path if os.path.exists(bag_path) else None
