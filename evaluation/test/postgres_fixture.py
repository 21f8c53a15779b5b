"""A PostgreSQL server of a test's own: a cluster made in a temporary
folder, listening on a free loopback port (its socket in that folder too),
trusted local logins, stopped and removed when the test ends. PostgreSQL
refuses to run as root, so under root the server runs as the `postgres`
user that Debian's package makes."""
import glob
import os
import pwd
import shutil
import subprocess
import tempfile

from dask_fixture import free_port


def binaries():
    found = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"))
    if not found:
        raise FileNotFoundError("PostgreSQL's initdb not found (Debian's postgresql package; ./run setup)")
    return os.path.dirname(found[-1])


class Server:
    def __init__(self, test):
        self.bin = binaries()
        self.dir = tempfile.mkdtemp(prefix="postgres_")
        test.addCleanup(shutil.rmtree, self.dir, True)
        self.data = os.path.join(self.dir, "data")
        self.port = free_port()
        self.prefix = []
        if os.getuid() == 0:
            user = pwd.getpwnam("postgres")
            os.chown(self.dir, user.pw_uid, user.pw_gid)
            self.prefix = ["runuser", "-u", "postgres", "--"]
        self._run("initdb", "-D", self.data, "-A", "trust", "-U", "postgres", "--no-sync")
        self._run("pg_ctl", "-D", self.data, "-l", os.path.join(self.dir, "server.log"), "-w", "-t", "60", "-o",
                  "-p %d -k %s -c listen_addresses=127.0.0.1 -c fsync=off" % (self.port, self.dir), "start")
        test.addCleanup(self._run, "pg_ctl", "-D", self.data, "-m", "fast", "-w", "stop")
        self._run("createdb", "-h", "127.0.0.1", "-p", str(self.port), "-U", "postgres", "tuning")

    def url(self):
        return "postgresql://postgres@127.0.0.1:%d/tuning" % self.port

    def _run(self, program, *args):
        done = subprocess.run(self.prefix + [os.path.join(self.bin, program)] + list(args), capture_output=True,
                              text=True, cwd=self.dir, timeout=120)
        if done.returncode != 0:
            raise RuntimeError("%s failed: %s%s" % (program, done.stdout, done.stderr))
