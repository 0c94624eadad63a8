# SPDX-License-Identifier: MIT
"""The Python module's figures for ./bench: its throughput on a batch of
files against sdwcat --jobs 1, and sdwfilter.dask's conversion of the same
batch on local clusters of 1, 2, 4, ... worker processes.

    python3 benchmarks/python_bench.py --sdwcat build-bench/cli/sdwcat BATCH_DIR

Every time is the best of --repetitions runs; the clusters are started (and
the module imported on their workers) before their runs are timed. Prints
Markdown tables.
"""

from __future__ import annotations

import argparse
import os
import shutil
import subprocess
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from typing import Callable, List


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


def dask_times(folder: str, workers: List[int], batch_size: int, repetitions: int) -> List[float]:
    from distributed import Client, LocalCluster

    from sdwfilter.dask import convert_archive

    times = []
    scratch = tempfile.mkdtemp(prefix="sdwfilter-bench-")
    try:
        for count in workers:
            with LocalCluster(n_workers=count, threads_per_worker=1, processes=True,
                              host="127.0.0.1", dashboard_address="127.0.0.1:0") as cluster, \
                    Client(cluster) as client:
                client.run(lambda: __import__("sdwfilter.dask"))

                def run() -> None:
                    out = tempfile.mkdtemp(dir=scratch)
                    convert_archive([folder], out, client, batch_size=batch_size)

                times.append(best_of(repetitions, run))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return times


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--sdwcat", required=True)
    parser.add_argument("--workers", default="1,2,4,8,15")
    parser.add_argument("--batch-size", type=int, default=0,
                        help="inputs per task; 0: four tasks per worker of the largest cluster")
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
    batch_size = arguments.batch_size or max(1, count // (4 * max(workers)))
    times = dask_times(arguments.folder, workers, batch_size, arguments.repetitions)
    print(f"sdwfilter.dask.convert_archive on the same {count} files (shards, manifest with "
          f"SHA-256; batches of {batch_size}; local cluster started beforehand)")
    print()
    print("| worker processes | time | documents/s | speed-up |")
    print("|---|---|---|---|")
    for workers_count, seconds in zip(workers, times):
        print(f"| {workers_count} | {seconds:.2f} s | {count / seconds:.0f} | {times[0] / seconds:.1f} |")


if __name__ == "__main__":
    main()
