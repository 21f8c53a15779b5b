"""Two test hosts on one machine: network namespaces "pc" and "car" joined
through a third namespace, "link", that carries the wire and its faults.

    pc  [eth0 10.213.7.1] ---veth--- [pc0]  link  [car0] ---veth--- [eth0 10.213.7.2] car

In the link namespace the two veth ends meet on one bridge (a clean wire),
or on two bridges joined by vde_switch and wirefilter through two tap devices
(delay and jitter, in both directions: this kernel has no netem), and an
nftables table on the bridge can drop a share of the IP frames (loss).

Nothing here has a route out: the namespaces hold only their loopback and the
one veth end, so no packet can leave them. Every name carries a tag of this
process, so parallel runs do not meet, and close() removes every process,
device, table and namespace this object made, whatever state it is in.
"""
import os
import shutil
import signal
import subprocess
import tempfile
import time

PC_ADDRESS = "10.213.7.1"
CAR_ADDRESS = "10.213.7.2"
PREFIX_LEN = 24
NFT_TABLE = "link_faults"


def run(argv, check=True):
    done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if check and done.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(argv), done.returncode, done.stdout.strip()))
    return done


class TestNetwork:
    def __init__(self, tag=None):
        tag = tag or str(os.getpid())
        self.pc = "flt-pc-%s" % tag
        self.car = "flt-car-%s" % tag
        self.link = "flt-link-%s" % tag
        self.namespaces = []
        self.pids = []          # processes started inside the link namespace
        self.vde_dir = None

    # -- building ------------------------------------------------------------
    def ns(self, name, *argv, check=True):
        return run(["ip", "netns", "exec", name] + list(argv), check=check)

    def create(self):
        """The three namespaces, their loopbacks and the two veth pairs."""
        for name in (self.pc, self.car, self.link):
            run(["ip", "netns", "add", name])
            self.namespaces.append(name)
            self.ns(name, "ip", "link", "set", "lo", "up")
        for host, end, address in ((self.pc, "pc0", PC_ADDRESS), (self.car, "car0", CAR_ADDRESS)):
            # Both ends are made inside the link namespace, then one moves to
            # the host: no device of ours ever sits in the machine's own one.
            self.ns(self.link, "ip", "link", "add", end, "type", "veth", "peer", "name", "eth0")
            self.ns(self.link, "ip", "link", "set", "eth0", "netns", host)
            self.ns(host, "ip", "addr", "add", "%s/%d" % (address, PREFIX_LEN), "dev", "eth0")
            self.ns(host, "ip", "link", "set", "eth0", "up")
            self.ns(self.link, "ip", "link", "set", end, "up")

    def clean_wire(self):
        """pc0 and car0 on one bridge."""
        self._bridge("br0", ["pc0", "car0"])

    def delayed_wire(self, delay_ms, jitter_ms):
        """pc0 with tap A on one bridge, car0 with tap B on another; vde_switch
        (a hub) on A and wirefilter between the hub and B delay each frame by
        delay_ms +- jitter_ms, in both directions."""
        for tap in ("tapa", "tapb"):
            self.ns(self.link, "ip", "tuntap", "add", "dev", tap, "mode", "tap")
            self.ns(self.link, "ip", "link", "set", tap, "up")
        self._bridge("bra", ["pc0", "tapa"])
        self._bridge("brb", ["car0", "tapb"])
        self.vde_dir = tempfile.mkdtemp(prefix="flt-vde-")
        sock = os.path.join(self.vde_dir, "switch")
        pidfile = os.path.join(self.vde_dir, "switch.pid")
        with open(os.path.join(self.vde_dir, "switch.log"), "w") as log:
            subprocess.run(["ip", "netns", "exec", self.link, "vde_switch", "--daemon", "--hub", "--tap", "tapa",
                            "--sock", sock, "--pidfile", pidfile], stdin=subprocess.DEVNULL, stdout=log,
                           stderr=subprocess.STDOUT, check=True)
        self._remember_pidfile(pidfile)
        log = open(os.path.join(self.vde_dir, "wirefilter.log"), "w")
        # wirefilter reads commands from its standard input: an endless,
        # silent one keeps it running. Its own session, so the group goes
        # with it at close().
        proc = subprocess.Popen(["ip", "netns", "exec", self.link, "sh", "-c",
                                 "sleep infinity | wirefilter -v %s:tap://tapb -d %g+%g" % (sock, delay_ms, jitter_ms)],
                                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                start_new_session=True)
        log.close()
        self.pids.append(proc.pid)

    def drop_share(self, percent):
        """Drop percent % of the IP frames crossing the link bridge(s), each
        direction on its own draw (ARP is left alone, as a lossy radio or
        cable would mostly lose the bulk traffic)."""
        rules = ("table bridge %s {\n chain forward {\n  type filter hook forward priority 0; policy accept;\n"
                 "  ether type ip numgen random mod 1000 < %d counter drop\n }\n}\n" % (NFT_TABLE, int(percent * 10)))
        path = tempfile.mktemp(prefix="flt-nft-", suffix=".nft")
        with open(path, "w") as handle:
            handle.write(rules)
        try:
            self.ns(self.link, "nft", "-f", path)
        finally:
            os.unlink(path)

    def dropped_frames(self):
        out = self.ns(self.link, "nft", "list", "table", "bridge", NFT_TABLE, check=False).stdout
        for word, nxt in zip(out.split(), out.split()[1:]):
            if word == "packets":
                return int(nxt)
        return None

    def round_trip_ms(self, count=20):
        """Round trip pc -> car -> pc from ping: (min, avg, max) in ms."""
        out = self.ns(self.pc, *ping_argv(count), check=False).stdout
        return parse_ping(out)

    def start_ping(self, count, log_path):
        """A ping in the background (one every 0.2 s), to measure the round
        trip while the programs load the link; read it with parse_ping."""
        log = open(log_path, "w")
        proc = subprocess.Popen(["ip", "netns", "exec", self.pc] + ping_argv(count, 0.2), stdin=subprocess.DEVNULL,
                                stdout=log, stderr=subprocess.STDOUT)
        log.close()
        return proc

    def _bridge(self, name, members):
        self.ns(self.link, "ip", "link", "add", name, "type", "bridge")
        for m in members:
            self.ns(self.link, "ip", "link", "set", m, "master", name)
        self.ns(self.link, "ip", "link", "set", name, "up")

    def _remember_pidfile(self, pidfile):
        deadline = time.time() + 5.0
        while time.time() < deadline:
            try:
                with open(pidfile) as handle:
                    self.pids.append(int(handle.read().strip()))
                return
            except (OSError, ValueError):
                time.sleep(0.05)
        raise RuntimeError("vde_switch wrote no pid file")

    # -- tearing down --------------------------------------------------------
    def close(self):
        for pid in reversed(self.pids):
            for sig in (signal.SIGTERM, signal.SIGKILL):
                try:
                    os.killpg(pid, sig) if _leads_group(pid) else os.kill(pid, sig)
                except (ProcessLookupError, PermissionError):
                    break
                time.sleep(0.2)
        self.pids = []
        if self.link in self.namespaces:
            self.ns(self.link, "nft", "delete", "table", "bridge", NFT_TABLE, check=False)
        for name in reversed(self.namespaces):
            # Deleting a namespace deletes the devices in it (veth ends, taps,
            # bridges) and its nftables tables.
            run(["ip", "netns", "delete", name], check=False)
        self.namespaces = []
        if self.vde_dir:
            shutil.rmtree(self.vde_dir, ignore_errors=True)
            self.vde_dir = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


def ping_argv(count, interval=0.05):
    return ["ping", "-c", str(count), "-i", str(interval), "-W", "1", CAR_ADDRESS]


def parse_ping(text):
    """(min, avg, max) round trip in ms and the share of answers lost."""
    rtt, lost = None, None
    for line in text.splitlines():
        if "min/avg/max" in line:
            rtt = tuple(float(v) for v in line.split("=")[1].split()[0].split("/")[:3])
        if "packet loss" in line:
            lost = float(line.split("%")[0].split()[-1]) / 100.0
    return rtt, lost


def _leads_group(pid):
    try:
        return os.getpgid(pid) == pid
    except ProcessLookupError:
        return False
