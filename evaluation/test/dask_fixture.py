"""A Dask cluster of a test's own on loopback: a scheduler on a free port
of 127.0.0.1 and workers beside it, each in its own process group, ended
when the test ends. The workers get the test's environment (the program
to run, the path to stack_tools)."""
import os
import signal
import socket
import subprocess
import sys


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _start(test, args, env):
    process = subprocess.Popen([sys.executable, "-m"] + args, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)

    def stop():
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGTERM)
            try:
                process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()

    test.addCleanup(stop)


def loopback_cluster(test, folder, env, workers=2, threads=2):
    """The scheduler's address, once every worker has joined."""
    import distributed
    port = free_port()
    address = "tcp://127.0.0.1:%d" % port
    _start(test, ["distributed.cli.dask_scheduler", "--host", "127.0.0.1", "--port", str(port), "--no-dashboard"],
           env)
    for i in range(1, workers + 1):
        _start(test, ["distributed.cli.dask_worker", address, "--host", "127.0.0.1", "--nthreads", str(threads),
                      "--nworkers", "1", "--no-dashboard", "--local-directory", os.path.join(folder, "worker%d" % i),
                      "--name", "worker%d" % i], env)
    client = distributed.Client(address, timeout=60)
    try:
        client.wait_for_workers(workers, timeout=60)
    finally:
        client.close()
    return address
