"""./run's own guards: a second build-using verb in a build folder that a
running ./run holds is refused at once with a message naming the holder, and
the tests' ROS files go into the build folder, so a home that cannot be
written breaks no ROS program."""
import os
import shutil
import signal
import subprocess
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
LIB = os.path.join(ROOT, "tools", "run", "lib.sh")


def lib_shell(script, build_dir, **env):
    """bash with tools/run/lib.sh sourced as ./run sources it."""
    prelude = 'set -euo pipefail; ROOT="%s"; BUILD_DIR="%s"; source "%s"; ' % (ROOT, build_dir, LIB)
    return ["bash", "-c", prelude + script], dict(os.environ, **env)


def default_sigint():
    signal.signal(signal.SIGINT, signal.SIG_DFL)


def stop_group(proc):
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()


class RunGuards(unittest.TestCase):
    def setUp(self):
        self.build = tempfile.mkdtemp(prefix="run_guards_")
        self.addCleanup(shutil.rmtree, self.build, True)

    def test_a_second_run_in_a_held_build_folder_is_refused(self):
        argv, env = lib_shell('hold_build_lock demo; echo held; exec sleep 60', self.build)
        holder = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, text=True, start_new_session=True)
        self.addCleanup(stop_group, holder)
        self.assertEqual("held", holder.stdout.readline().strip())
        for verb in ("build", "test", "demo"):
            with self.subTest(verb=verb):
                second = subprocess.run([os.path.join(ROOT, "run"), verb], env=dict(os.environ, BUILD_DIR=self.build),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True, timeout=30)
                self.assertEqual(3, second.returncode, second.stderr)
                self.assertIn("run: refused: another ./run demo (pid %d, since " % holder.pid, second.stderr)
                self.assertIn(self.build, second.stderr)
                self.assertEqual("", second.stdout)  # nothing was set up or built
        stop_group(holder)
        # Free again once the holder is gone.
        argv, env = lib_shell('hold_build_lock build; echo held', self.build)
        self.assertEqual("held\n", subprocess.run(argv, env=env, stdout=subprocess.PIPE, text=True,
                                                  timeout=30).stdout)

    def test_tests_log_into_the_build_folder_when_home_cannot_be_written(self):
        # /dev/null is no folder: not even root can make ~/.ros there.
        probe = ('test_ros_home "$BUILD_DIR"; /usr/bin/python3 -c "import rosgraph.roslogging as l; '
                 'print(l.configure_logging(\'guard_probe\'))"')
        argv, env = lib_shell(probe, self.build, HOME="/dev/null")
        env.pop("ROS_HOME", None)
        env.pop("ROS_LOG_DIR", None)
        done = subprocess.run(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)
        self.assertEqual(0, done.returncode, done.stderr)
        said, log_file = done.stdout.strip().splitlines()
        home = os.path.join(self.build, "ros-home")
        self.assertEqual("test: ROS_HOME=%s (the tests' ROS logs and node files, not ~/.ros)" % home, said)
        self.assertTrue(log_file.startswith(os.path.join(home, "log") + os.sep), log_file)
        self.assertTrue(os.path.isfile(log_file))


class DemoStoppedBeforeItRuns(unittest.TestCase):
    """Stopped while ./run still sets up or builds, the demo ends with the
    signal's status and one closing line, and the step it was in is gone."""

    def test_each_stop_signal_during_setup_and_build(self):
        build = tempfile.mkdtemp(prefix="demo_stop_")
        self.addCleanup(shutil.rmtree, build, True)
        steps = {"setup": 'do_setup() { echo started; exec sleep 60; }; ',
                 "build": 'do_setup() { :; }; do_build() { echo started; exec sleep 60; }; '}
        for stage, fakes in steps.items():
            for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
                with self.subTest(stage=stage, signal=sig.name):
                    argv, env = lib_shell(fakes + 'do_demo', build)
                    # As from a terminal: SIGINT not ignored (a shell started in the
                    # background, as a test runner may be, inherits it ignored, and
                    # bash cannot trap a signal ignored at its start).
                    demo = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                            text=True, start_new_session=True, preexec_fn=default_sigint)
                    self.addCleanup(stop_group, demo)
                    self.assertEqual("started", demo.stdout.readline().strip())
                    step = [int(p) for p in subprocess.run(["pgrep", "-f", "-P", str(demo.pid), "sleep 60"],
                                                           stdout=subprocess.PIPE, text=True).stdout.split()]
                    demo.send_signal(sig)  # to ./run only, as kill does
                    _, stderr = demo.communicate(timeout=30)
                    self.assertEqual(128 + sig, demo.returncode, stderr)
                    self.assertEqual(["demo: stopped by %s during the %s; nothing of the demo was started"
                                      % (sig.name, stage)], stderr.splitlines())
                    self.assertEqual(1, len(step))
                    self.assertFalse(os.path.exists("/proc/%d" % step[0]), "the %s step is still running" % stage)


if __name__ == "__main__":
    unittest.main()
