# SPDX-License-Identifier: MIT
"""python3 -m sdwfilter.dask --scheduler ADDRESS|local --workers N INPUT... OUTPUT_DIR

Converts the inputs on a Dask cluster into JSONL shards and a manifest under
OUTPUT_DIR (see sdwfilter.dask). Run again with the same output folder, it
converts only the inputs that are new or changed (and, with --retry-failed,
those that failed or were unreadable).
"""

from __future__ import annotations

import argparse
import sys
from typing import List, Optional

from . import DEFAULT_BATCH_SIZE, DEFAULT_TIMEOUT, ClusterNotShared, _convert_archive
from .cluster import Certificates, local_client, remote_client


def _arguments(argv: Optional[List[str]]) -> argparse.Namespace:
    parser = argparse.ArgumentParser(
        prog="python3 -m sdwfilter.dask",
        description="Convert StarOffice Writer documents on a Dask cluster.",
    )
    parser.add_argument("--scheduler", required=True, metavar="ADDRESS|local",
                        help="the scheduler's address (tls://HOST:PORT), or local: a cluster "
                             "of worker processes on this machine")
    parser.add_argument("--workers", type=int, default=None, metavar="N",
                        help="local: the number of worker processes (default: the cores); "
                             "a scheduler: wait until N workers have joined")
    parser.add_argument("--batch-size", type=int, default=None, metavar="N",
                        help="inputs per task and shard (default: chosen from the number of "
                             f"inputs and of workers, {DEFAULT_BATCH_SIZE} at most)")
    parser.add_argument("--timeout", type=int, default=DEFAULT_TIMEOUT, metavar="SECONDS",
                        help="the longest one document may take; one that takes longer, or "
                             f"crashes its converter, fails alone (default {DEFAULT_TIMEOUT})")
    parser.add_argument("--charset", default="auto", help="8-bit character set (default: auto)")
    parser.add_argument("--no-extended", action="store_true",
                        help="ask the filter for the classic delivery only, as sdwcat --no-extended")
    parser.add_argument("--retry-failed", action="store_true",
                        help="convert again the inputs that failed or were unreadable in an "
                             "earlier run into the same OUTPUT_DIR")
    parser.add_argument("--check-digests", action="store_true",
                        help="on a rerun, read the inputs converted before again and convert "
                             "those whose SHA-256 changed, even with the same size and time")
    parser.add_argument("--tls-ca-file", metavar="FILE", help="the certificate authority of the cluster")
    parser.add_argument("--tls-cert", metavar="FILE", help="this client's certificate")
    parser.add_argument("--tls-key", metavar="FILE", help="this client's private key")
    parser.add_argument("paths", nargs="+", metavar="INPUT... OUTPUT_DIR")
    arguments = parser.parse_args(argv)
    if len(arguments.paths) < 2:
        parser.error("give at least one INPUT and the OUTPUT_DIR")
    tls = (arguments.tls_ca_file, arguments.tls_cert, arguments.tls_key)
    if any(tls) and not all(tls):
        parser.error("--tls-ca-file, --tls-cert and --tls-key go together")
    if arguments.workers is not None and arguments.workers < 1:
        parser.error("--workers wants a whole number from 1")
    if arguments.batch_size is not None and arguments.batch_size < 1:
        parser.error("--batch-size wants a whole number from 1")
    if arguments.timeout < 1:
        parser.error("--timeout wants a whole number of seconds from 1")
    arguments.certificates = Certificates(*tls) if all(tls) else None
    return arguments


def main(argv: Optional[List[str]] = None) -> int:
    arguments = _arguments(argv)
    *inputs, output_dir = arguments.paths
    client = None
    if arguments.scheduler == "local":
        # Started by the run only when something is left to convert.
        def start():
            return local_client(arguments.workers, arguments.certificates)
    else:
        client = remote_client(arguments.scheduler, arguments.certificates)
        start = None
        if arguments.workers:
            client.wait_for_workers(arguments.workers)
    try:
        result = _convert_archive(inputs, output_dir, client, start,
                                  batch_size=arguments.batch_size, charset=arguments.charset,
                                  extended=not arguments.no_extended,
                                  retry_failed=arguments.retry_failed,
                                  check_digests=arguments.check_digests,
                                  timeout=arguments.timeout)
    except ClusterNotShared as error:
        print(f"sdwfilter.dask: {error}", file=sys.stderr)
        return 2
    finally:
        if client is not None:
            client.close()
    changed = (f"{result.changed} converted again as their SHA-256 changed; "
               if arguments.check_digests else "")
    not_retried = (f"{result.not_retried} failed or unreadable inputs of earlier runs not "
                   f"retried (--retry-failed retries them); " if result.not_retried else "")
    counts = ", ".join(f"{count} {status}" for status, count in sorted(result.statuses.items()))
    print(
        f"sdwfilter.dask: {result.inputs} inputs ({counts or 'none'}); "
        f"{result.batches_converted} batches converted, {result.batches_done_before} done before; "
        f"{changed}{not_retried}"
        f"{result.seconds:.2f} s; manifest {result.manifest}",
        file=sys.stderr,
    )
    return 1 if result.problems else 0


if __name__ == "__main__":
    sys.exit(main())
