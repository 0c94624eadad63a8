# SPDX-License-Identifier: MIT
"""sdwfilter.dask on real local clusters of worker processes: the shards and
the manifest against sdwcat's output over the same archive, a worker killed
in mid-run, a run stopped half-way and resumed, TLS, reruns after the
archive changed, FIFOs and a tree deeper than a path reaches, and workers
that do not see the client's files."""

from __future__ import annotations

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
from collections import Counter
from pathlib import Path

import pytest

from conftest import MODES, make_deep_tree, remove_deep_tree, run_sdwcat

distributed = pytest.importorskip("distributed")
from distributed import Client, LocalCluster  # noqa: E402

from sdwfilter.dask import convert_archive  # noqa: E402

pytestmark = pytest.mark.dask

COPIES = 280  # the eleven corpus documents, repeated to about three thousand files
BATCH = 60


def _canonical(line: str) -> str:
    return json.dumps(json.loads(line), sort_keys=True, ensure_ascii=False)


@pytest.fixture(scope="module")
def archive(corpus_files, documents, tmp_path_factory) -> Path:
    """The corpus repeated in nested folders, with files that are not
    documents and bad documents among them."""
    root = tmp_path_factory.mktemp("archive")
    for copy in range(COPIES):
        folder = root / f"box-{copy // 40:02d}" / f"folder-{copy:03d}"
        folder.mkdir(parents=True)
        for path in corpus_files:
            shutil.copyfile(path, folder / path.name)
    for name in ("random.sdw", "workbook.sdw", "truncated.sdw", "refused.sdw", "empty.sdw",
                 "broken-chain.sdw"):
        shutil.copyfile(documents / name, root / "box-00" / name)
    shutil.copyfile(documents / "truncated.sdw", root / "box-01" / "RECOVERED.000")
    with open(os.path.join(os.fsencode(root), b"box-02", b"Br\xe9sil.sdw"), "wb") as odd:
        odd.write((documents / "letter.sdw").read_bytes())
    (root / "box-01" / "notes.txt").write_text("not a document\n")
    return root


@pytest.fixture(scope="module")
def reference(archive, documents, tmp_path_factory):
    """sdwcat's JSON lines and manifest over the archive and two named bad
    documents."""
    inputs = [str(archive), str(documents / "refused.sdw"), str(documents / "missing.sdw")]
    manifest = tmp_path_factory.mktemp("sdwcat") / "manifest.jsonl"
    run = run_sdwcat("--format", "jsonl", "--jobs", "4", "--manifest", str(manifest), *inputs)
    lines = run.stdout.decode().splitlines()
    assert len(lines) > 3000
    return inputs, lines, manifest.read_text().splitlines()


def _shard_lines(out: Path):
    lines = []
    for shard in sorted((out / "shards").glob("*.jsonl")):
        if not shard.name.endswith(".manifest.jsonl"):
            lines += shard.read_text().splitlines()
    return lines


def _manifest(out: Path):
    return [json.loads(line) for line in (out / "manifest.jsonl").read_text().splitlines()]


def _without_output(record):
    return {key: value for key, value in record.items() if key != "output"}


def _check_against_sdwcat(out: Path, reference) -> None:
    _, expected, expected_manifest = reference
    shard_lines = _shard_lines(out)
    # Every input's line exactly once (documents and failures), each equal to sdwcat's.
    assert Counter(map(_canonical, shard_lines)) == Counter(map(_canonical, expected))
    # The manifest: sdwcat's, line for line in input order, but for the output file.
    manifest = _manifest(out)
    assert [_without_output(r) for r in manifest] == [
        _without_output(json.loads(line)) for line in expected_manifest]
    statuses = Counter(record["status"] for record in manifest)
    assert statuses["passed over"] == 4  # empty.sdw, random.sdw, workbook.sdw, notes.txt
    # refused.sdw twice, truncated.sdw; missing.sdw, RECOVERED.000 (damaged, no Writer name)
    assert statuses["failed"] == 3 and statuses["unreadable"] == 2
    assert statuses["read in part"] == 1
    assert not list((out / "shards").glob(".*.tmp"))
    # Each line is in the shard its manifest line names.
    holds = {}
    for shard in (out / "shards").glob("*.jsonl"):
        if not shard.name.endswith(".manifest.jsonl"):
            for line in shard.read_text().splitlines():
                holds[json.loads(line)["file"]] = f"shards/{shard.name}"
    for record in manifest:
        assert record["output"] == holds.get(record["path"]), record


@pytest.fixture(scope="module")
def cluster():
    with LocalCluster(n_workers=4, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address="127.0.0.1:0") as cluster, Client(cluster) as client:
        yield client


def test_convert_archive_gives_sdwcats_documents_and_a_manifest(cluster, archive, reference, tmp_path):
    inputs = reference[0]
    result = convert_archive(inputs, tmp_path, cluster, batch_size=BATCH)
    _check_against_sdwcat(tmp_path, reference)
    assert result.batches_converted > 4 * 4 and result.batches_done_before == 0
    assert result.inputs == len(_manifest(tmp_path))

    # Run again: everything is there, nothing converts.
    before = {p.name: p.stat().st_mtime_ns for p in (tmp_path / "shards").iterdir()}
    again = convert_archive(inputs, tmp_path, cluster, batch_size=BATCH)
    assert again.batches_converted == 0
    assert again.batches_done_before == result.batches_converted
    assert again.statuses == result.statuses
    assert {p.name: p.stat().st_mtime_ns for p in (tmp_path / "shards").iterdir()} == before


def test_without_a_client_the_one_in_use_converts(cluster, documents, tmp_path):
    letter = str(documents / "letter.sdw")
    # The classic delivery too, as sdwcat --no-extended gives it.
    result = convert_archive(letter, tmp_path, extended=False)
    assert result.statuses == {"converted": 1} and result.batches_converted == 1
    assert _shard_lines(tmp_path) == run_sdwcat("--format", "jsonl", *MODES["classic"], letter).stdout.decode().splitlines()


def test_a_worker_killed_in_mid_run_leaves_each_document_once(archive, reference, tmp_path):
    inputs = reference[0]
    with LocalCluster(n_workers=4, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address="127.0.0.1:0") as local, Client(local) as client:
        pids = client.run(os.getpid)
        outcome = {}

        def run():
            outcome["result"] = convert_archive(inputs, tmp_path, client, batch_size=BATCH // 2)

        runner = threading.Thread(target=run)
        runner.start()
        killed = None
        deadline = time.monotonic() + 60
        while killed is None and runner.is_alive() and time.monotonic() < deadline:
            busy = [worker for worker, tasks in client.processing().items() if tasks]
            if busy:
                killed = pids[busy[0]]
                os.kill(killed, signal.SIGKILL)
            time.sleep(0.005)
        runner.join()
        assert killed is not None, "the run ended before a worker was busy"
        assert killed not in client.run(os.getpid).values()
    _check_against_sdwcat(tmp_path, reference)


def _converters(client):
    from sdwfilter.dask import _converter

    return client.run(_converter.processes)


def test_each_worker_keeps_one_converter_process_and_a_killed_one_is_replaced(archive, reference, tmp_path):
    """A Dask worker converts its tasks' batches in one process it starts
    once; one killed from outside, between tasks or under one, costs that
    task a rerun and nothing else."""
    inputs = reference[0]
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address="127.0.0.1:0") as local, Client(local) as client:
        convert_archive(inputs, tmp_path / "first", client, batch_size=BATCH // 4)
        kept = _converters(client)
        assert all(len(pids) == 1 for pids in kept.values()), kept
        convert_archive(inputs, tmp_path / "second", client, batch_size=BATCH // 4)
        assert _converters(client) == kept
        _check_against_sdwcat(tmp_path / "second", reference)

        # Killed between tasks.
        for pids in kept.values():
            os.kill(pids[0], signal.SIGKILL)
        outcome = {}

        def run():
            outcome["result"] = convert_archive(inputs, tmp_path / "third", client,
                                                batch_size=BATCH // 4)

        runner = threading.Thread(target=run)
        runner.start()
        # Killed under a task: the new converters, as soon as they are busy.
        killed = set()
        deadline = time.monotonic() + 60
        while not killed and runner.is_alive() and time.monotonic() < deadline:
            if any(client.processing().values()):
                for pid in {p for pids in _converters(client).values() for p in pids}:
                    os.kill(pid, signal.SIGKILL)
                    killed.add(pid)
            time.sleep(0.005)
        runner.join()
        assert killed, "the run ended before a converter was busy"
        assert "result" in outcome
        after = _converters(client)
        assert not killed & {p for pids in after.values() for p in pids}
    _check_against_sdwcat(tmp_path / "third", reference)


def test_a_run_stopped_half_way_is_resumed(archive, reference, tmp_path):
    inputs = reference[0]
    command = [sys.executable, "-m", "sdwfilter.dask", "--scheduler", "local", "--workers", "2",
               "--batch-size", str(BATCH // 3), *inputs, str(tmp_path)]
    first = subprocess.Popen(command, start_new_session=True, stderr=subprocess.PIPE)
    deadline = time.monotonic() + 60
    parts = lambda: list((tmp_path / "shards").glob("*.manifest.jsonl"))  # noqa: E731
    while len(parts()) < 20 and first.poll() is None and time.monotonic() < deadline:
        time.sleep(0.01)
    os.killpg(first.pid, signal.SIGKILL)  # the client and its cluster's processes
    first.wait()
    assert first.returncode == -signal.SIGKILL, first.stderr.read()
    assert not (tmp_path / "manifest.jsonl").exists()
    # A batch is finished once its index is there (written after its part of
    # the manifest, which the kill may have caught alone).
    kept = {p.name: p.stat().st_mtime_ns for p in parts()
            if p.with_name(p.name[: -len(".manifest.jsonl")] + ".index").exists()}

    second = subprocess.run(command, capture_output=True)
    assert second.returncode == 1, second.stderr  # refused.sdw failed
    summary = re.search(r"(\d+) batches converted, (\d+) done before", second.stderr.decode())
    converted, done_before = int(summary[1]), int(summary[2])
    assert done_before >= len(kept) > 0 and converted > 0
    assert converted + done_before == -(-len(_manifest(tmp_path)) // (BATCH // 3))
    _check_against_sdwcat(tmp_path, reference)
    for name, modified in kept.items():
        assert (tmp_path / "shards" / name).stat().st_mtime_ns == modified, name


def _scheduler_address(scheduler_file: Path, seconds: float) -> str:
    """The address a started scheduler writes to its file. The file appears
    before its JSON is whole, so it is read until it parses."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            return json.loads(scheduler_file.read_text())["address"]
        except (OSError, ValueError, KeyError):
            if time.monotonic() >= deadline:
                raise
        time.sleep(0.05)


def _openssl(*arguments, cwd):
    subprocess.run(["openssl", *arguments], cwd=cwd, check=True, capture_output=True)


@pytest.fixture(scope="module")
def certificates(tmp_path_factory):
    """A certificate authority and a certificate for each of the scheduler,
    the workers and the client, as the README's recipe makes them."""
    if shutil.which("openssl") is None:
        pytest.fail("openssl is needed to make the TLS test's certificates")
    folder = tmp_path_factory.mktemp("tls")
    curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    _openssl("req", "-x509", *curve, "-keyout", "ca-key.pem", "-out", "ca.pem", "-days", "2",
             "-subj", "/CN=sdwfilter test authority", cwd=folder)
    for member in ("scheduler", "worker", "client"):
        _openssl("req", *curve, "-keyout", f"{member}-key.pem", "-out", f"{member}.csr",
                 "-subj", f"/CN=sdwfilter {member}", cwd=folder)
        _openssl("x509", "-req", "-in", f"{member}.csr", "-CA", "ca.pem", "-CAkey", "ca-key.pem",
                 "-CAcreateserial", "-days", "2", "-out", f"{member}.pem", cwd=folder)
    return folder


def test_a_cluster_with_tls_converts_and_lets_no_one_else_in(certificates, corpus_files, tmp_path):
    from distributed import Security

    def security(member):
        return Security(tls_ca_file=str(certificates / "ca.pem"),
                        tls_client_cert=str(certificates / f"{member}.pem"),
                        tls_client_key=str(certificates / f"{member}-key.pem"),
                        tls_scheduler_cert=str(certificates / "scheduler.pem"),
                        tls_scheduler_key=str(certificates / "scheduler-key.pem"),
                        tls_worker_cert=str(certificates / "worker.pem"),
                        tls_worker_key=str(certificates / "worker-key.pem"),
                        require_encryption=True)

    inputs = [str(path) for path in corpus_files]
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address="127.0.0.1:0", protocol="tls://", security=security("scheduler")) as local:
        address = local.scheduler_address
        assert address.startswith("tls://")
        with Client(address, security=security("client")) as client:
            convert_archive(inputs, tmp_path / "tls", client, batch_size=3)
        expected = run_sdwcat("--format", "jsonl", *inputs).stdout.decode().splitlines()
        assert sorted(map(_canonical, _shard_lines(tmp_path / "tls"))) == sorted(map(_canonical, expected))

        # Without a certificate, or with one the authority did not sign, no way in.
        with pytest.raises(Exception):
            Client(address.replace("tls://", "tcp://"), timeout="3s")
        stranger = tmp_path / "stranger"
        stranger.mkdir()
        curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
        _openssl("req", "-x509", *curve, "-keyout", "key.pem", "-out", "cert.pem", "-days", "1",
                 "-subj", "/CN=stranger", cwd=stranger)
        foreign = Security(tls_ca_file=str(certificates / "ca.pem"),
                           tls_client_cert=str(stranger / "cert.pem"),
                           tls_client_key=str(stranger / "key.pem"), require_encryption=True)
        with pytest.raises(Exception):
            Client(address, security=foreign, timeout="3s")


def test_the_readme_recipe_scheduler_workers_and_the_command(certificates, corpus_files, tmp_path):
    """dask scheduler and dask worker with the certificates, as on several
    machines, and python3 -m sdwfilter.dask against them."""
    tls = lambda member: ["--tls-ca-file", str(certificates / "ca.pem"),  # noqa: E731
                          "--tls-cert", str(certificates / f"{member}.pem"),
                          "--tls-key", str(certificates / f"{member}-key.pem")]
    scheduler_file = tmp_path / "scheduler.json"
    started = []
    try:
        started.append(subprocess.Popen(
            ["dask", "scheduler", "--protocol", "tls", "--host", "127.0.0.1", "--port", "0",
             "--no-dashboard", "--scheduler-file", str(scheduler_file), *tls("scheduler")],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True))
        address = _scheduler_address(scheduler_file, 30)
        for _ in range(2):
            started.append(subprocess.Popen(
                ["dask", "worker", address, "--nthreads", "1", "--no-dashboard", *tls("worker")],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True))
        inputs = [str(path) for path in corpus_files]
        run = subprocess.run(
            [sys.executable, "-m", "sdwfilter.dask", "--scheduler", address, "--workers", "2",
             "--batch-size", "2", *tls("client"), *inputs, str(tmp_path / "out")],
            capture_output=True, timeout=120)
        assert run.returncode == 0, run.stderr
        expected = run_sdwcat("--format", "jsonl", *inputs).stdout.decode().splitlines()
        assert sorted(map(_canonical, _shard_lines(tmp_path / "out"))) == sorted(map(_canonical, expected))
        assert len(_manifest(tmp_path / "out")) == len(inputs)
    finally:
        for process in reversed(started):
            os.killpg(process.pid, signal.SIGTERM)
        for process in started:
            try:
                process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()


def test_bad_arguments_are_refused_before_anything_runs(documents, tmp_path):
    letter = str(documents / "letter.sdw")
    for arguments, keywords in (
        (([letter], tmp_path / "a"), {"charset": "NO-SUCH-CHARSET"}),
        (([letter], tmp_path / "b"), {"batch_size": 0}),
        ((["-"], tmp_path / "c"), {}),
    ):
        with pytest.raises(ValueError):
            convert_archive(*arguments, object(), **keywords)
        assert not arguments[1].exists()


# Resume, one run after another on one small archive: each change costs only
# the batches that hold what changed.

SMALL_BATCH = 4


def _small_archive(documents, root: Path) -> Path:
    """letter.sdw and cafe.sdw, alternating, in two folders: 12 documents."""
    for index in range(12):
        folder = root / f"folder-{index // 6}"
        folder.mkdir(parents=True, exist_ok=True)
        source = "letter.sdw" if index % 2 == 0 else "cafe.sdw"
        shutil.copyfile(documents / source, folder / f"doc-{index:02d}.sdw")
    return root


def _shard_files(out: Path):
    return {p.name: p.stat().st_mtime_ns for p in (out / "shards").iterdir()}


def _check_like_sdwcat(out: Path, inputs) -> None:
    """The shards hold sdwcat's lines, each once; the manifest is sdwcat's
    but for the output file; it names the shard that holds each line."""
    manifest = out.parent / "sdwcat-manifest.jsonl"
    run = run_sdwcat("--format", "jsonl", "--manifest", str(manifest), *inputs)
    expected = run.stdout.decode().splitlines()
    assert Counter(map(_canonical, _shard_lines(out))) == Counter(map(_canonical, expected))
    assert [_without_output(r) for r in _manifest(out)] == [
        _without_output(json.loads(line)) for line in manifest.read_text().splitlines()]
    manifest.unlink()
    holds = {}
    for shard in (out / "shards").glob("*.jsonl"):
        if not shard.name.endswith(".manifest.jsonl"):
            for line in shard.read_text().splitlines():
                holds[json.loads(line)["file"]] = f"shards/{shard.name}"
    for record in _manifest(out):
        assert record["output"] == holds.get(record["path"]), record


def _touch(path: Path) -> None:
    later = path.stat().st_mtime_ns + 10_000_000_000
    os.utime(path, ns=(later, later))


def _replace_content(documents: Path, root: Path) -> None:
    """The same name, other content (and so another size)."""
    target = root / "folder-0" / "doc-00.sdw"
    shutil.copyfile(documents / "cafe.sdw", target)
    _touch(target)


def _replace_keeping_size_and_time(documents: Path, root: Path) -> None:
    target = root / "folder-0" / "doc-02.sdw"
    facts = target.stat()
    shutil.copyfile(documents / "refused.sdw", target)  # as large as letter.sdw
    os.utime(target, ns=(facts.st_atime_ns, facts.st_mtime_ns))
    assert (target.stat().st_size, target.stat().st_mtime_ns) == (facts.st_size, facts.st_mtime_ns)


RESUME_STEPS = [
    # (what is done to the archive, the run's options, batches converted,
    # shard files rewritten: the new batches' and those of the batches trimmed)
    ("nothing", lambda documents, root: None, {}, 0, 0),
    ("a document touched", lambda documents, root: _touch(root / "folder-1" / "doc-07.sdw"), {}, 1, 2),
    ("a document's content replaced", _replace_content, {}, 1, 2),
    ("a new document that sorts first", lambda documents, root: shutil.copyfile(
        documents / "letter.sdw", root / "folder-0" / "a-first.sdw"), {}, 1, 1),
    ("a document removed", lambda documents, root: (root / "folder-1" / "doc-10.sdw").unlink(), {}, 0, 1),
    ("content replaced, size and time kept, digests checked", _replace_keeping_size_and_time,
     {"check_digests": True}, 1, 2),
    ("another batch size", lambda documents, root: None, {"batch_size": SMALL_BATCH + 1}, 0, 0),
]


def test_a_rerun_converts_only_what_changed(cluster, documents, tmp_path):
    root = _small_archive(documents, tmp_path / "archive")
    out = tmp_path / "out"
    first = convert_archive([str(root)], out, cluster, batch_size=SMALL_BATCH)
    assert first.batches_converted == 3
    _check_like_sdwcat(out, [str(root)])
    for what, change, options, converted, rewritten in RESUME_STEPS:
        change(documents, root)
        before = _shard_files(out)
        result = convert_archive([str(root)], out, cluster, **{"batch_size": SMALL_BATCH, **options})
        after = _shard_files(out)
        assert result.batches_converted == converted, what
        shards = lambda files: {n: m for n, m in files.items() if n.endswith(".jsonl")  # noqa: E731
                                and not n.endswith(".manifest.jsonl")}
        changed = {n for n, m in shards(after).items() if before.get(n) != m}
        assert len(changed) == rewritten, what
        _check_like_sdwcat(out, [str(root)])
        assert result.statuses == Counter(r["status"] for r in _manifest(out)), what


BATCH_SIZES = [
    # (inputs, workers, the batches' sizes in order, where the case pins them)
    (12, 4, [3, 3, 3, 3]),
    (7, 4, [2, 2, 2, 1]),
    (1, 15, [1]),
    (1300, 1, [500, 400, 400]),
    (2000, 15, [134] * 5 + [133] * 10),
    # A first batch of 500 for each worker, more while the walk goes, and
    # the rest cut so that each worker ends with a third batch.
    (20000, 15, [500] * 25 + [375] * 20),
    (20000, 8, None),
    (20000, 4, None),
    (20000, 1, None),
]


@pytest.mark.parametrize("inputs,workers,sizes", BATCH_SIZES)
def test_batch_sizes_are_chosen_from_the_inputs_and_the_workers(inputs, workers, sizes):
    from sdwfilter.dask import DEFAULT_BATCH_SIZE
    from sdwfilter.dask._resume import NewBatches

    batches = NewBatches([], DEFAULT_BATCH_SIZE, "settings", False, workers=lambda: workers)
    made = []
    for index in range(inputs):
        made += batches.add((f"doc-{index}",))
    made += batches.close()
    got = [len(positions) for _, positions in made]
    assert [p for _, positions in made for p in positions] == list(range(inputs))
    if sizes is not None:
        assert got == sizes
    assert len(got) % workers == 0 or len(got) == inputs < workers
    if inputs >= workers * DEFAULT_BATCH_SIZE:
        assert got[:workers] == [DEFAULT_BATCH_SIZE] * workers
    # Never more than four times the first ones; a long run on few workers
    # makes fewer tasks than batches of 500 would.
    assert max(got) <= 4 * DEFAULT_BATCH_SIZE
    if workers <= 4 and inputs == 20000:
        assert len(got) < inputs // DEFAULT_BATCH_SIZE
    if workers > 1:
        last = got[-workers:]
        assert max(last) <= DEFAULT_BATCH_SIZE and max(last) - min(last) <= 1


def test_a_task_makes_its_inputs_again_from_their_keys(documents, tmp_path, monkeypatch):
    """A batch's task gets its inputs' keys only: each makes the input the
    walk found again, byte for byte, whatever it is (a file found or named,
    a name that is not UTF-8, a FIFO, a link that leads nowhere, a folder
    that cannot be searched); and the walk's own identities are those of
    its inputs."""
    from sdwfilter.dask._resume import keys_of
    from sdwfilter.dask._walk import found_inputs, found_with_identities, input_of

    root = _small_archive(documents, tmp_path / "archive")
    odd = os.path.join(os.fsencode(root), b"folder-0", b"Br\xe9sil.sdw")
    shutil.copyfile(documents / "letter.sdw", os.fsdecode(odd))
    os.mkfifo(root / "folder-1" / "fifo")
    os.symlink(root / "nothing", root / "folder-1" / "nowhere")
    shut = root / "shut"
    shut.mkdir()
    shut.chmod(0)
    monkeypatch.chdir(tmp_path)
    given = ["archive", os.fsencode(os.path.join(b"archive", b"folder-0", b"Br\xe9sil.sdw")),
             str(root / "folder-1" / "fifo")]
    try:
        found = list(found_with_identities(given))
        inputs = list(found_inputs(given))
    finally:
        shut.chmod(0o755)
    assert [item for item, _ in found] == inputs and len(inputs) > 14
    assert [identity for _, identity in found] == [item.identity() for item in inputs]
    assert [input_of(key) for key in keys_of(inputs)] == inputs
    assert {item.path for item in inputs} >= {odd}


def test_by_default_a_small_run_is_spread_over_every_worker(cluster, documents, tmp_path):
    root = _small_archive(documents, tmp_path / "archive")
    out = tmp_path / "out"
    result = convert_archive([str(root)], out, cluster)
    # Twelve documents on four workers: a batch of three for each.
    assert result.batches_converted == 4
    _check_like_sdwcat(out, [str(root)])
    parts = sorted((out / "shards").glob("*.manifest.jsonl"))
    assert [len(part.read_text().splitlines()) for part in parts] == [3, 3, 3, 3]
    again = convert_archive([str(root)], out, cluster)
    assert (again.batches_converted, again.batches_done_before) == (0, 4)


def test_a_rerun_retries_failures_when_asked(documents, tmp_path):
    root = _small_archive(documents, tmp_path / "archive")
    for name in ("refused.sdw", "truncated.sdw"):
        shutil.copyfile(documents / name, root / "folder-0" / name)
    command = [sys.executable, "-m", "sdwfilter.dask", "--scheduler", "local", "--workers", "2",
               "--batch-size", str(SMALL_BATCH), str(root), str(tmp_path / "out")]
    summary = (r"(\d+) batches converted, (\d+) done before; "
               r"(?:(\d+) failed or unreadable inputs of earlier runs not retried)?")
    for options, converted, not_retried in (([], 4, None), ([], 0, "2"), (["--retry-failed"], 1, None)):
        shards_before = _shard_files(tmp_path / "out") if (tmp_path / "out").exists() else {}
        run = subprocess.run(command[:3] + options + command[3:], capture_output=True, timeout=240)
        assert run.returncode == 1, run.stderr  # refused.sdw and truncated.sdw failed each time
        found = re.search(summary, run.stderr.decode())
        assert found and int(found[1]) == converted and found[3] == not_retried, (options, run.stderr)
        if options:
            # The failed document alone was converted again; the others' shards are untouched.
            rewritten = [n for n, m in _shard_files(tmp_path / "out").items()
                         if n.endswith(".jsonl") and not n.endswith(".manifest.jsonl")
                         and shards_before.get(n) != m]
            assert len(rewritten) == 2, rewritten  # the new batch and the one it left
        _check_like_sdwcat(tmp_path / "out", [str(root)])


# What the search meets that is not a regular file, and a tree deeper than
# any path can reach.

ODD_ENTRIES = [
    # (name in the folder, how it is made, its status and reason, sdwcat's)
    ("fifo", lambda path: os.mkfifo(path), "passed over", "a FIFO"),
    ("socket", lambda path: _bound_socket(path), "passed over", "a socket"),
    ("link-to-folder", lambda path: os.symlink(path.parent / "sub", path), "passed over",
     "a symbolic link to a directory, not followed"),
    ("link-to-fifo", lambda path: os.symlink(path.parent / "fifo", path), "passed over",
     "a symbolic link to a FIFO"),
    ("link-to-nothing", lambda path: os.symlink(path.parent / "nothing", path), "unreadable",
     "dangling symbolic link"),
]

_sockets = []


def _bound_socket(path: Path) -> None:
    import socket

    unix = socket.socket(socket.AF_UNIX)
    unix.bind(str(path))
    _sockets.append(unix)


def test_a_fifo_or_a_deep_tree_never_stalls_or_ends_the_run(documents, tmp_path):
    odd = tmp_path / "odd"
    (odd / "sub").mkdir(parents=True)
    shutil.copyfile(documents / "letter.sdw", odd / "sub" / "letter.sdw")
    for name, make, _, _ in ODD_ENTRIES:
        make(odd / name)
    named_fifo = tmp_path / "named.fifo"
    os.mkfifo(named_fifo)
    deep = tmp_path / "deep"
    deep.mkdir()
    make_deep_tree(deep, (documents / "cafe.sdw").read_bytes())
    try:
        inputs = [str(odd), str(named_fifo), str(deep), str(documents / "letter.sdw")]
        out = tmp_path / "out"
        run = subprocess.run(
            [sys.executable, "-m", "sdwfilter.dask", "--scheduler", "local", "--workers", "2",
             "--batch-size", "2", *inputs, str(out)], capture_output=True, timeout=240)
        assert run.returncode == 1, run.stderr  # the named FIFO failed, the deep folder unreadable
        assert b"Traceback" not in run.stderr, run.stderr
        by_path = {record["path"]: record for record in _manifest(out)}
        for name, _, status, reason in ODD_ENTRIES:
            record = by_path[str(odd / name)]
            assert (record["status"], record["reason"], record["output"]) == (status, reason, None), name
        assert by_path[str(odd / "sub" / "letter.sdw")]["status"] == "converted"
        assert by_path[str(documents / "letter.sdw")]["status"] == "converted"
        record = by_path[str(named_fifo)]
        assert (record["status"], record["reason"]) == ("failed", "not a regular file: a FIFO")
        # The odd folder's lines are sdwcat's.
        manifest = tmp_path / "sdwcat-odd.jsonl"
        run_sdwcat("--format", "jsonl", "--manifest", str(manifest), str(odd))
        expected = [_without_output(json.loads(line)) for line in manifest.read_text().splitlines()]
        assert [_without_output(r) for r in _manifest(out) if r["path"].startswith(str(odd))] == expected
        # The deep tree as sdwcat searches it: the folder no path reaches is one
        # unreadable input ("d" sorts before "doc.sdw"), what a path reaches is converted.
        manifest = tmp_path / "sdwcat-manifest.jsonl"
        run_sdwcat("--format", "jsonl", "--manifest", str(manifest), str(deep))
        expected = [_without_output(json.loads(line)) for line in manifest.read_text().splitlines()]
        deep_records = [r for r in _manifest(out) if r["path"].startswith(str(deep))]
        assert [_without_output(r) for r in deep_records] == expected
        assert [r["status"] for r in expected] == ["unreadable", "converted with warnings"]
        assert "File name too long" in expected[0]["reason"]
    finally:
        remove_deep_tree(deep)
        for unix in _sockets:
            unix.close()
        _sockets.clear()


def test_a_document_that_crashes_or_hangs_fails_alone_in_a_dask_run(documents, tmp_path):
    """The fault shim crashes and hangs the conversions of the documents named
    so; the batch converts the others, and the run ends."""
    from test_batch import faulty_folder, with_fault_shim

    folder = faulty_folder(documents, tmp_path / "inputs")
    out = tmp_path / "out"
    run = subprocess.run(
        [sys.executable, "-m", "sdwfilter.dask", "--scheduler", "local", "--workers", "2",
         "--timeout", "2", str(folder), str(out)],
        env=with_fault_shim(), capture_output=True, timeout=240)
    assert run.returncode == 1, run.stderr
    assert b"Traceback" not in run.stderr, run.stderr
    status = run_sdwcat("--format", "jsonl", str(documents / "letter.sdw"))
    converted = json.loads(status.stdout)["status"]
    assert [(os.path.basename(r["path"]), r["status"], r["reason"]) for r in _manifest(out)] == [
        ("a-letter.sdw", converted, None),
        ("crash-letter.sdw", "failed", "worker killed by signal 11"),
        ("hang-letter.sdw", "failed", "timed out after 2 s"),
        ("z-letter.sdw", converted, None),
    ]
    lines = [json.loads(line) for line in _shard_lines(out)]
    assert [(os.path.basename(line["file"]), line["status"]) for line in lines] == [
        ("a-letter.sdw", converted),
        ("crash-letter.sdw", "failed"),
        ("hang-letter.sdw", "failed"),
        ("z-letter.sdw", converted),
    ]


# Workers that do not see the client's files: each worker runs in a mount
# namespace of its own, with an empty file system mounted over one folder.

NOT_SHARED = [
    # (the folder hidden from the worker, with shards/ made in it, what the run says)
    ("out", True, "cannot read the client's probe file"),
    ("outs", False, "cannot write in"),
    ("archive", False, "does not see the input"),
]


def _private_mounts_work(folder: Path) -> bool:
    try:
        return subprocess.run(["unshare", "-rm", "sh", "-c", 'mount -t tmpfs tmpfs "$0"', str(folder)],
                              capture_output=True, timeout=30).returncode == 0
    except FileNotFoundError:
        return False


def _stop(processes) -> None:
    for process in reversed(processes):
        os.killpg(process.pid, signal.SIGTERM)
    for process in processes:
        try:
            process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def test_workers_that_do_not_share_the_files_stop_the_run_before_it_converts(documents, tmp_path):
    if not _private_mounts_work(tmp_path):
        pytest.skip("unshare cannot make a mount namespace here")
    archive = _small_archive(documents, tmp_path / "archive")
    for hidden, with_shards, message in NOT_SHARED:
        out = tmp_path / "outs" / "out"
        shutil.rmtree(tmp_path / "outs", ignore_errors=True)
        out.mkdir(parents=True)
        scheduler_file = tmp_path / f"scheduler-{hidden}.json"
        started = []
        try:
            started.append(subprocess.Popen(
                ["dask", "scheduler", "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
                 "--scheduler-file", str(scheduler_file)],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True))
            address = _scheduler_address(scheduler_file, 60)
            hide = 'mount -t tmpfs tmpfs "$0" && ' + ('mkdir "$0/shards" && ' if with_shards else "")
            started.append(subprocess.Popen(
                ["unshare", "-rm", "sh", "-c", hide + 'exec dask worker "$1" --nthreads 1 --no-dashboard',
                 str({"out": out, "outs": out.parent, "archive": archive}[hidden]), address],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True))
            run = subprocess.run(
                [sys.executable, "-m", "sdwfilter.dask", "--scheduler", address, "--workers", "1",
                 str(archive), str(out)], capture_output=True, timeout=120)
        finally:
            _stop(started)
        stderr = run.stderr.decode()
        assert run.returncode == 2 and message in stderr and "Traceback" not in stderr, (hidden, stderr)
        assert "mounts at the same path" in stderr
        assert os.listdir(out / "shards") == [] and not (out / "manifest.jsonl").exists(), hidden
