"""The results of a sweep: one JSON record per line, only ever appended to,
each line written whole and flushed to disk as its run ends, so that an
interrupted sweep loses at most the runs still going and the next start
goes on where it stopped.

One sweep at a time writes a file: it holds an exclusive lock on it while
open (a second sweep on the same file is refused). A last line cut short by
an ending in the middle of a write (a power cut) is set aside into
`<file>.partial` and said once; a run whose record is not whole counts as
not run. Records of runs that the current matrix no longer holds (another
profile file, a track edited since) stay in the file; the report leaves
them out.
"""
import fcntl
import json
import os


class ResultsFileError(RuntimeError):
    pass


class ResultsFile:
    def __init__(self, path):
        self.path = path
        self.notes = []
        os.makedirs(os.path.dirname(os.path.abspath(path)) or ".", exist_ok=True)
        self.handle = open(path, "a+b")
        try:
            fcntl.flock(self.handle, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            self.handle.close()
            raise ResultsFileError("%s is being written by another sweep; wait until it ends, or give this one "
                                   "its own results folder (--out)" % path)
        self.records = self._read()

    def _read(self):
        self.handle.seek(0)
        data = self.handle.read()
        end = data.rfind(b"\n") + 1
        if end < len(data):
            with open(self.path + ".partial", "ab") as aside:
                aside.write(data[end:] + b"\n")
            self.handle.truncate(end)
            self.notes.append("%s: a last line cut short (%d bytes) was set aside into %s.partial" % (
                self.path, len(data) - end, self.path))
            data = data[:end]
        records = {}
        for number, line in enumerate(data.splitlines(), 1):
            if not line.strip():
                continue
            try:
                record = json.loads(line)
                key = record["key"]
            except (ValueError, KeyError, TypeError):
                self.notes.append("%s:%d: not a record, left out" % (self.path, number))
                continue
            if key in records:
                self.notes.append("%s:%d: run %s recorded a second time; the first record counts" % (
                    self.path, number, key))
                continue
            records[key] = record
        return records

    def __contains__(self, key):
        return key in self.records

    def append(self, record):
        if record["key"] in self.records:
            raise ResultsFileError("run %s is already in %s" % (record["key"], self.path))
        line = (json.dumps(record, sort_keys=True, allow_nan=True) + "\n").encode()
        self.handle.seek(0, os.SEEK_END)
        self.handle.write(line)
        self.handle.flush()
        os.fsync(self.handle.fileno())
        self.records[record["key"]] = record

    def close(self):
        if not self.handle.closed:
            self.handle.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def read_records(path):
    """The records of a results file, without taking it (for reports)."""
    records = {}
    if not os.path.exists(path):
        return records
    with open(path, "rb") as handle:
        for line in handle:
            if not line.endswith(b"\n"):
                break
            try:
                record = json.loads(line)
                records.setdefault(record["key"], record)
            except (ValueError, KeyError, TypeError):
                continue
    return records
