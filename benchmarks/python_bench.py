# SPDX-License-Identifier: MIT
"""The Python module's figures for ./bench, each against sdwcat on the same
files in the same interleaved rounds (medians): sdwfilter.convert(p).to_json()
in one thread (and in threads) against sdwcat --jobs 1 --format jsonl, and
sdwfilter.convert_many(files, jobs=N) against sdwcat --jobs N on the corpus
repeated to 20,000 files (--module-folder); then sdwfilter.dask's conversion
of the same files on local clusters of 1, 2, 4, ... worker processes against
sdwcat --jobs N.

    python3 benchmarks/python_bench.py --sdwcat build-bench/cli/sdwcat \
        --module-folder LARGE_DIR BATCH_DIR

The module's runs are timed in this process (the module imported once);
sdwcat's are whole processes. The clusters are started (and the module
imported on their workers) before their runs are timed; each cluster's runs
alternate with sdwcat --jobs N's (medians of at least three rounds; --workers ""
leaves them out). Prints Markdown tables.
"""

from __future__ import annotations

import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from typing import Callable, Dict, List, Optional, Tuple


def timed(run: Callable[[], None]) -> float:
    started = time.perf_counter()
    run()
    return time.perf_counter() - started


def medians(rounds: int, runs: Dict[str, Callable[[], None]]) -> Dict[str, float]:
    """Each run's median over rounds in which every run takes its turn."""
    times: Dict[str, List[float]] = {name: [] for name in runs}
    for _ in range(rounds):
        for name, run in runs.items():
            times[name].append(timed(run))
    return {name: statistics.median(values) for name, values in times.items()}


def module_run(files: List[str], threads: int) -> Callable[[], None]:
    import sdwfilter

    def convert(name: str) -> int:
        return len(sdwfilter.convert(name).to_json())

    def run() -> None:
        if threads == 1:
            for name in files:
                convert(name)
        else:
            with ThreadPoolExecutor(max_workers=threads) as pool:
                for _ in pool.map(convert, files, chunksize=16):
                    pass

    return run


def many_run(files: List[str], jobs: int) -> Callable[[], None]:
    import sdwfilter

    def run() -> None:
        for result in sdwfilter.convert_many(files, jobs=jobs):
            len(result.output)

    return run


def sdwcat_run(sdwcat: str, folder: str, jobs: int = 1) -> Callable[[], None]:
    def run() -> None:
        subprocess.run([sdwcat, "--jobs", str(jobs), "--format", "jsonl", folder],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)

    return run


def module_tables(sdwcat: str, folder: str, rounds: int, jobs: List[int]) -> None:
    files = sorted(os.path.join(folder, name) for name in os.listdir(folder))
    count = len(files)
    cores = os.cpu_count() or 1
    runs: Dict[str, Callable[[], None]] = {
        "sdwcat --jobs 1": sdwcat_run(sdwcat, folder),
        "convert, one thread": module_run(files, 1),
        f"convert, {cores} threads": module_run(files, cores),
    }
    for n in jobs:
        if n != 1:
            runs[f"sdwcat --jobs {n}"] = sdwcat_run(sdwcat, folder, n)
        runs[f"convert_many, jobs={n}"] = many_run(files, n)
    times = medians(rounds, runs)
    load = os.getloadavg()[0]
    print(f"The Python module on the corpus repeated to {count} files (each document's JSON "
          f"taken), medians of {rounds} interleaved rounds, load {load:.1f}")
    print()
    print("| run | time | documents/s | against sdwcat | goal |")
    print("|---|---|---|---|---|")

    def row(name: str, against: str) -> None:
        ratio = times[against] / times[name]
        goal = "0.9 or more: " + ("met" if ratio >= 0.9 else "not met")
        print(f"| {name} | {times[name]:.2f} s | {count / times[name]:.0f} | "
              f"{ratio:.2f} of {against} | {goal} |")

    seconds = times["sdwcat --jobs 1"]
    print(f"| sdwcat --jobs 1 (whole process) | {seconds:.2f} s | {count / seconds:.0f} | | |")
    row("convert, one thread", "sdwcat --jobs 1")
    seconds = times[f"convert, {cores} threads"]
    print(f"| convert, {cores} threads | {seconds:.2f} s | {count / seconds:.0f} | "
          f"{times['sdwcat --jobs 1'] / seconds:.2f} of sdwcat --jobs 1 | |")
    for n in jobs:
        row(f"convert_many, jobs={n}", f"sdwcat --jobs {n}")
    print()


def worker_cpu() -> float:
    """On a Dask worker: the CPU seconds its process, its ended children and
    its converter processes (with theirs, running or ended: the engine's
    worker processes a converter keeps from one task to the next) have
    taken."""
    import resource

    from sdwfilter.dask import _converter

    def own_and_ended(pid: int) -> Tuple[float, List[int]]:
        try:
            with open(f"/proc/{pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            children: List[int] = []
            for task in os.listdir(f"/proc/{pid}/task"):
                with open(f"/proc/{pid}/task/{task}/children") as listed:
                    children += [int(child) for child in listed.read().split()]
        except OSError:
            return 0.0, []
        return sum(int(f) for f in fields[11:15]) / os.sysconf("SC_CLK_TCK"), children

    cpu = 0.0
    for who in (resource.RUSAGE_SELF, resource.RUSAGE_CHILDREN):
        usage = resource.getrusage(who)
        cpu += usage.ru_utime + usage.ru_stime
    for pid in _converter.processes():
        taken, running = own_and_ended(pid)
        cpu += taken
        for child in running:
            cpu += own_and_ended(child)[0]
    return cpu


def children_cpu() -> float:
    import resource

    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def dask_rounds(sdwcat: str, folder: str, workers: List[int], batch_size: Optional[int],
                rounds: int) -> List[Tuple[float, float, float, float]]:
    """For each cluster size N: the medians of sdwcat --jobs N and of
    convert_archive on a started local cluster of N worker processes, the
    two in the same interleaved rounds (both write the JSONL lines and a
    manifest with SHA-256; sdwcat's lines go to a file), and of the CPU
    seconds each took (sdwcat's processes; the cluster's workers and their
    converter processes)."""
    from distributed import Client, LocalCluster

    from sdwfilter.dask import convert_archive

    medians = []
    scratch = tempfile.mkdtemp(prefix="sdwfilter-bench-")
    try:
        for count in workers:
            with LocalCluster(n_workers=count, threads_per_worker=1, processes=True,
                              host="127.0.0.1", dashboard_address="127.0.0.1:0") as cluster, \
                    Client(cluster) as client:
                client.run(lambda: __import__("sdwfilter.dask"))
                tool, dask, tool_cpu, dask_cpu = [], [], [], []
                for _ in range(rounds):
                    cpu = children_cpu()
                    started = time.perf_counter()
                    with open(os.path.join(scratch, "lines.jsonl"), "wb") as lines:
                        subprocess.run([sdwcat, "--jobs", str(count), "--format", "jsonl",
                                        "--manifest", os.path.join(scratch, "manifest.jsonl"),
                                        folder], stdout=lines, stderr=subprocess.DEVNULL,
                                       check=False)
                    tool.append(time.perf_counter() - started)
                    tool_cpu.append(children_cpu() - cpu)
                    out = tempfile.mkdtemp(dir=scratch)
                    cpu = sum(client.run(worker_cpu).values())
                    started = time.perf_counter()
                    convert_archive([folder], out, client, batch_size=batch_size)
                    dask.append(time.perf_counter() - started)
                    # A converter started in this round counts from its start.
                    dask_cpu.append(sum(client.run(worker_cpu).values()) - cpu)
                    shutil.rmtree(out, ignore_errors=True)
                medians.append((statistics.median(tool), statistics.median(dask),
                                statistics.median(tool_cpu), statistics.median(dask_cpu)))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return medians


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--sdwcat", required=True)
    parser.add_argument("--workers", default="1,2,4,8,15",
                        help="the local clusters' worker processes; empty: no Dask runs")
    parser.add_argument("--batch-size", type=int, default=0,
                        help="inputs per Dask task; 0: sdwfilter.dask's default (sizes chosen "
                             "from the inputs and the workers)")
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--module-folder", default="",
                        help="the files of the module's tables (default: the batch folder)")
    parser.add_argument("--module-rounds", type=int, default=5)
    parser.add_argument("--jobs", default="1,4,8", help="convert_many's jobs, against sdwcat's")
    parser.add_argument("folder")
    arguments = parser.parse_args()
    module_tables(arguments.sdwcat, arguments.module_folder or arguments.folder,
                  arguments.module_rounds, [int(n) for n in arguments.jobs.split(",")])
    if not arguments.workers:
        return

    # The Dask rounds on the files of the module's tables (the corpus repeated
    # to 20,000 files in ./bench).
    folder = arguments.module_folder or arguments.folder
    count = len(os.listdir(folder))
    workers = [int(n) for n in arguments.workers.split(",")]
    batch_size = arguments.batch_size or None
    sizes = f"batches of {batch_size}" if batch_size else "sdwfilter.dask's batch sizes"
    rounds = max(3, arguments.repetitions)
    medians_of = dask_rounds(arguments.sdwcat, folder, workers, batch_size, rounds)
    print(f"sdwfilter.dask.convert_archive on {count} files against sdwcat --jobs N (shards or "
          f"lines, manifest with SHA-256; {sizes}; local cluster of N worker "
          f"processes started beforehand; medians of {rounds} interleaved rounds, load "
          f"{os.getloadavg()[0]:.1f})")
    print()
    print("| N | sdwcat --jobs N | convert_archive | documents/s | against sdwcat --jobs N | "
          "CPU a document, sdwcat / Dask | goal |")
    print("|---|---|---|---|---|---|---|")
    for workers_count, (tool, dask, tool_cpu, dask_cpu) in zip(workers, medians_of):
        ratio = tool / dask
        goal = "0.8 or more: " + ("met" if ratio >= 0.8 else "not met")
        print(f"| {workers_count} | {tool:.2f} s | {dask:.2f} s | {count / dask:.0f} | "
              f"{ratio:.2f} | {tool_cpu / count * 1000:.3f} / {dask_cpu / count * 1000:.3f} ms | "
              f"{goal} |")

if __name__ == "__main__":
    main()
