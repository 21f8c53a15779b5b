"""Where the runs of a sweep execute: local processes (the default, as many
at a time as this process may use cores), or the workers of a Dask
distributed cluster. Both hand every record to the caller as its run ends,
in the order they end, on the caller's thread.

An interrupt (Ctrl-C, SIGTERM) while runs execute: locally, every process
still running is ended and what had already ended is still handed over;
on a cluster, the runs not yet started are cancelled (a run already going
on a worker ends by itself, and its figures are dropped). Then the
interrupt goes on up to the caller.
"""
import concurrent.futures
import os

from stack_tools.evaluate import runner


def local_cores():
    """The cores this process may run on (taskset and cgroups honoured)."""
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


class LocalProcesses:
    def __init__(self, jobs=None, program=None, timeout_s=runner.DEFAULT_TIMEOUT_S):
        self.jobs = jobs or local_cores()
        self.program = program or runner.find_program()
        self.timeout_s = timeout_s

    def describe(self):
        return "%d local process%s at a time" % (self.jobs, "" if self.jobs == 1 else "es")

    def execute(self, scenarios, take):
        live = runner.LiveRuns()
        pool = concurrent.futures.ThreadPoolExecutor(max_workers=self.jobs, thread_name_prefix="run")
        futures = [pool.submit(runner.run_scenario, s, self.program, self.timeout_s, live) for s in scenarios]
        handed = set()
        try:
            for future in concurrent.futures.as_completed(futures):
                handed.add(future)
                take(future.result())
        except BaseException:
            live.stop_all()
            pool.shutdown(wait=True, cancel_futures=True)
            # What ended well before the stop is kept all the same.
            for future in futures:
                if future not in handed and future.done() and not future.cancelled() and future.exception() is None:
                    take(future.result())
            raise
        finally:
            pool.shutdown(wait=True, cancel_futures=True)


def _remote_run(scenario, timeout_s):
    # On the worker: its own workspace's program, its own checkout's files.
    return runner.run_scenario(scenario, None, timeout_s)


class DaskCluster:
    def __init__(self, address, timeout_s=runner.DEFAULT_TIMEOUT_S, connect_timeout_s=20):
        try:
            import distributed
        except ImportError:
            raise RuntimeError("--scheduler needs Dask's distributed package (python3-distributed; ./run setup)")
        self.distributed = distributed
        self.address = address
        self.timeout_s = timeout_s
        try:
            self.client = distributed.Client(address, timeout=connect_timeout_s, set_as_default=False)
        except (OSError, TimeoutError) as error:
            raise RuntimeError("cannot reach the Dask scheduler at %s: %s" % (address, error))

    def threads(self):
        workers = self.client.scheduler_info().get("workers", {})
        return max(1, sum(w.get("nthreads", 0) for w in workers.values()))

    def describe(self):
        workers = self.client.scheduler_info().get("workers", {})
        threads = sum(w.get("nthreads", 0) for w in workers.values())
        return "Dask cluster %s: %d worker%s, %d thread%s" % (self.address, len(workers), "" if len(workers) == 1
                                                              else "s", threads, "" if threads == 1 else "s")

    def execute(self, scenarios, take):
        futures = [self.client.submit(_remote_run, s.as_dict(), self.timeout_s, key="closed-loop-run-" + s.key,
                                      pure=False, retries=0) for s in scenarios]
        try:
            for future in self.distributed.as_completed(futures, loop=self.client.loop):
                take(future.result())
        except BaseException:
            self.client.cancel(futures)
            raise

    def close(self):
        self.client.close()
