# SPDX-License-Identifier: MIT
"""The Python module's figures for ./bench: its throughput on a batch of
files against sdwcat --jobs 1, and sdwfilter.dask's conversion of the same
batch on local clusters of 1, 2, 4, ... worker processes against sdwcat --jobs
N for each N, in the same interleaved rounds.

    python3 benchmarks/python_bench.py --sdwcat build-bench/cli/sdwcat BATCH_DIR

The module's times are the best of --repetitions runs; the Dask figures are
medians of rounds that time sdwcat --jobs N and then convert_archive, the
clusters started (and the module imported on their workers) before their runs
are timed. Prints Markdown tables.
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
from typing import Callable, List, Tuple


def best_of(repetitions: int, run: Callable[[], None]) -> float:
    best = float("inf")
    for _ in range(repetitions):
        started = time.perf_counter()
        run()
        best = min(best, time.perf_counter() - started)
    return best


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


def sdwcat_run(sdwcat: str, folder: str) -> Callable[[], None]:
    def run() -> None:
        subprocess.run([sdwcat, "--jobs", "1", "--format", "jsonl", folder],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)

    return run


def dask_rounds(sdwcat: str, folder: str, workers: List[int], batch_size: int,
                rounds: int) -> List[Tuple[float, float]]:
    """For each cluster size N: the medians of sdwcat --jobs N and of
    convert_archive on a started local cluster of N worker processes, the
    two in the same interleaved rounds (both write the JSONL lines and a
    manifest with SHA-256; sdwcat's lines go to a file)."""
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
                tool, dask = [], []
                for _ in range(rounds):
                    started = time.perf_counter()
                    with open(os.path.join(scratch, "lines.jsonl"), "wb") as lines:
                        subprocess.run([sdwcat, "--jobs", str(count), "--format", "jsonl",
                                        "--manifest", os.path.join(scratch, "manifest.jsonl"),
                                        folder], stdout=lines, stderr=subprocess.DEVNULL,
                                       check=False)
                    tool.append(time.perf_counter() - started)
                    out = tempfile.mkdtemp(dir=scratch)
                    started = time.perf_counter()
                    convert_archive([folder], out, client, batch_size=batch_size)
                    dask.append(time.perf_counter() - started)
                    shutil.rmtree(out, ignore_errors=True)
                medians.append((statistics.median(tool), statistics.median(dask)))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return medians


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--sdwcat", required=True)
    parser.add_argument("--workers", default="1,2,4,8,15")
    parser.add_argument("--batch-size", type=int, default=0,
                        help="inputs per Dask task; 0: sdwfilter.dask's default")
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("folder")
    arguments = parser.parse_args()
    files = sorted(os.path.join(arguments.folder, name) for name in os.listdir(arguments.folder))
    count = len(files)
    cores = os.cpu_count() or 1

    sdwcat_s = best_of(arguments.repetitions, sdwcat_run(arguments.sdwcat, arguments.folder))
    one_s = best_of(arguments.repetitions, module_run(files, 1))
    all_s = best_of(arguments.repetitions, module_run(files, cores))
    print(f"The Python module on the corpus repeated to {count} files (each document's JSON made)")
    print()
    print("| run | time | documents/s | against sdwcat --jobs 1 |")
    print("|---|---|---|---|")
    for name, seconds in (("sdwcat --jobs 1 (whole process)", sdwcat_s),
                          ("sdwfilter.convert, one thread", one_s),
                          (f"sdwfilter.convert, {cores} threads", all_s)):
        print(f"| {name} | {seconds:.2f} s | {count / seconds:.0f} | {sdwcat_s / seconds:.2f} |")
    print()

    workers = [int(n) for n in arguments.workers.split(",")]
    from sdwfilter.dask import DEFAULT_BATCH_SIZE

    batch_size = arguments.batch_size or DEFAULT_BATCH_SIZE
    rounds = max(3, arguments.repetitions)
    medians = dask_rounds(arguments.sdwcat, arguments.folder, workers, batch_size, rounds)
    print(f"sdwfilter.dask.convert_archive on the same {count} files against sdwcat --jobs N "
          f"(shards or lines, manifest with SHA-256; batches of {batch_size}; local cluster of N "
          f"worker processes started beforehand; medians of {rounds} interleaved rounds)")
    print()
    print("| N | sdwcat --jobs N | convert_archive | documents/s | against sdwcat --jobs N |")
    print("|---|---|---|---|---|")
    for workers_count, (tool, dask) in zip(workers, medians):
        print(f"| {workers_count} | {tool:.2f} s | {dask:.2f} s | {count / dask:.0f} | "
              f"{tool / dask:.2f} |")


if __name__ == "__main__":
    main()
