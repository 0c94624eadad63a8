# SPDX-License-Identifier: MIT
"""The check, before anything is converted, that every worker reads the
inputs and writes the output folder by the paths the client sees.

The client writes a probe file in the shards folder; each worker reads it
back, writes one of its own beside it, and looks at the named inputs; then
the client reads each worker's file. A worker that mounts another disk (or
none) at the output folder's path, or does not see the inputs, would
otherwise convert onto its own disk or mark every input unreadable. The
probe files are temporary names the run's tidying removes if a run is
stopped before it removes them itself.
"""

from __future__ import annotations

import os
import secrets
import socket
from typing import Any, Dict, List, Sequence, Tuple


class ClusterNotShared(RuntimeError):
    """Some worker does not see the inputs or the output folder as the
    client does; the message names each worker and what it could not do."""


def _read(path: str) -> str:
    with open(path, encoding="ascii") as file:
        return file.read()


def _write(path: str, text: str) -> None:
    with open(path, "x", encoding="ascii") as file:
        file.write(text)


def _why(error: OSError) -> str:
    return error.strerror or str(error)


def worker_probe(folder: str, client_file: str, token: str,
                 inputs: Sequence[Tuple[bytes, bool]]) -> Dict[str, Any]:
    """Runs on each worker: what it could not do, and the file it wrote."""
    problems: List[str] = []
    try:
        if _read(client_file) != token:
            problems.append(f"reads another file at {client_file} than the client wrote")
    except OSError as error:
        problems.append(f"cannot read the client's probe file {client_file}: {_why(error)}")
    own = os.path.join(folder, f".probe-{secrets.token_hex(8)}.tmp")
    own_token = secrets.token_hex(16)
    try:
        _write(own, own_token)
    except OSError as error:
        problems.append(f"cannot write in {folder}: {_why(error)}")
        own = ""
    for path, is_directory in inputs:
        if not os.path.exists(path) or os.path.isdir(path) != is_directory:
            problems.append(f"does not see the input {os.fsdecode(path)}")
    return {"host": socket.gethostname(), "problems": problems, "file": own, "token": own_token}


def _remove(paths: Sequence[str]) -> None:
    for path in paths:
        try:
            os.unlink(path)
        except OSError:
            pass


def check_workers(client: Any, folder: str, inputs: Sequence[bytes]) -> None:
    """Raises ClusterNotShared unless every worker of the client passes the
    probe. inputs are paths the client sees; each worker must see them too."""
    # Tasks would wait for a first worker to join: so does the probe.
    client.wait_for_workers(1)
    token = secrets.token_hex(16)
    client_file = os.path.join(folder, f".probe-{secrets.token_hex(8)}.tmp")
    _write(client_file, token)
    seen = [(path, os.path.isdir(path)) for path in inputs if os.path.exists(path)]
    try:
        answers = client.run(worker_probe, folder, client_file, token, seen)
    finally:
        _remove([client_file])
    failures = []
    written = []
    for worker, answer in sorted(answers.items()):
        problems = list(answer["problems"])
        if answer["file"]:
            written.append(answer["file"])
            try:
                if _read(answer["file"]) != answer["token"]:
                    problems.append(f"wrote {answer['file']}, where the client reads another file")
            except OSError:
                problems.append(f"wrote {answer['file']}, which the client cannot read")
        if problems:
            failures.append(f"worker {worker} on {answer['host']}: " + "; ".join(problems))
    _remove(written)
    if failures:
        # What a worker wrote where the client does not see it.
        client.run(_remove, written)
        raise ClusterNotShared(
            "the workers do not see the client's files, so nothing was converted:\n  "
            + "\n  ".join(failures)
            + "\nthe inputs and the output folder must be on a file system every worker "
              "mounts at the same path as the client")
