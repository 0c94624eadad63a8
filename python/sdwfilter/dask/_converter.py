# SPDX-License-Identifier: MIT
"""A converter process kept by each Dask worker process from one task to the
next.

A batch is converted by the host library's batch engine, which forks its
worker process (so a document that crashes or hangs fails alone) from the
process that runs the batch. Forked from a Dask worker, whose address space
is large and whose threads go on writing to it, that fork and the
copy-on-write faults that follow on both sides cost every task; so each
Dask worker starts a small process of its own once, a Python process
that runs ``sdwfilter.dask._converter.serve()``, which imports the module and nothing of the
user's script, and runs its batches there: the engine forks from it.

The two talk over the child's standard input and output: one pickled call
(a function of sdwfilter.dask and its arguments) in, one pickled
``(True, value)`` or ``(False, exception)`` out. The process ends when its
standard input does, so it never outlives its Dask worker. A converter that
ends under a task (killed from outside) fails that task, which Dask runs
again; the next task starts a new converter.
"""

from __future__ import annotations

import os
import pickle
import subprocess
import sys
import threading
import time
from typing import Any, Callable, List, Optional


class ConverterLost(RuntimeError):
    """The converter process ended before it answered."""


def _environment() -> dict:
    """The Dask worker's environment without the malloc settings Dask's
    nanny gives its workers (MALLOC_TRIM_THRESHOLD_=65536): with it, glibc
    gives the heap back after every document and the converter's worker
    takes about 40 page faults a document more, a seventh more CPU; the
    converter runs on glibc's own settings, as sdwcat does."""
    environment = dict(os.environ)
    try:
        import dask

        spawned = dask.config.get("distributed.nanny.pre-spawn-environ", default={}) or {}
    except Exception:
        spawned = {}
    for name, value in spawned.items():
        if name.startswith("MALLOC_") and environment.get(name) == str(value):
            del environment[name]
    return environment


class _Converter:
    """One converter process and its two pipes."""

    def __init__(self) -> None:
        package = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        environment = _environment()
        path = environment.get("PYTHONPATH")
        environment["PYTHONPATH"] = package + (os.pathsep + path if path else "")
        self._process = subprocess.Popen(
            [sys.executable, "-c", "from sdwfilter.dask._converter import serve; serve()",
             str(os.getpid())], stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, env=environment, close_fds=True)

    def call(self, function: Callable[..., Any], *arguments: Any) -> Any:
        try:
            pickle.dump((function, arguments), self._process.stdin, pickle.HIGHEST_PROTOCOL)
            self._process.stdin.flush()
            ok, value = pickle.load(self._process.stdout)
        except (OSError, EOFError, pickle.UnpicklingError) as error:
            self.close()
            raise ConverterLost(f"the converter process ended ({error})") from None
        if not ok:
            raise value
        return value

    @property
    def pid(self) -> int:
        return self._process.pid

    def alive(self) -> bool:
        return self._process.poll() is None

    def close(self) -> None:
        try:
            self._process.stdin.close()
        except OSError:
            pass
        if self._process.poll() is None:
            self._process.kill()
        self._process.wait()


_idle: List[_Converter] = []
_started: List[_Converter] = []  # every converter of this process, idle or busy
_lock = threading.Lock()


def processes() -> List[int]:
    """The process ids of this process's converters that are running."""
    with _lock:
        return sorted(c.pid for c in _started if c.alive())


def run(function: Callable[..., Any], *arguments: Any) -> Any:
    """function(*arguments) in one of this process's converter processes (a
    new one when none is idle, as when a worker runs several tasks at once).
    The function and its arguments must be picklable by reference."""
    with _lock:
        converter: Optional[_Converter] = _idle.pop() if _idle else None
    if converter is None or not converter.alive():
        converter = _Converter()
        with _lock:
            _started[:] = [c for c in _started if c.alive()] + [converter]
    value = converter.call(function, *arguments)
    if converter.alive():
        with _lock:
            _idle.append(converter)
    return value


def _end_with(parent: int) -> None:
    """Ends this process within a fifth of a second of its Dask worker, even
    in the middle of a batch (whose task Dask runs again elsewhere)."""

    def watch() -> None:
        while os.getppid() == parent:
            time.sleep(0.2)
        os._exit(1)

    threading.Thread(target=watch, daemon=True).start()


def serve() -> None:
    """The converter process's loop: one call in, its answer out, until
    standard input ends."""
    _end_with(int(sys.argv[1]))
    calls = sys.stdin.buffer
    # The answers go out on a descriptor of their own; standard output (of
    # Python and of the engine's forked workers) goes to the Dask worker's
    # standard error, never into the answers.
    answers = os.fdopen(os.dup(1), "wb")
    os.dup2(2, 1)
    sys.stdout = sys.stderr
    while True:
        try:
            function, arguments = pickle.load(calls)
        except EOFError:
            return
        try:
            answer = (True, function(*arguments))
        except Exception as error:  # handed to the task, which raises it
            answer = (False, error)
        try:
            sent = pickle.dumps(answer, pickle.HIGHEST_PROTOCOL)
        except Exception as error:
            sent = pickle.dumps((False, RuntimeError(f"an answer could not be sent: {error!r}")),
                                pickle.HIGHEST_PROTOCOL)
        answers.write(sent)
        answers.flush()

