# SPDX-License-Identifier: MIT
"""Clients for sdwfilter.dask: a local cluster of worker processes, or a
running scheduler, with or without TLS.

Whoever can reach a Dask scheduler's port can run any code on its workers,
as the user the workers run as. The local cluster therefore listens on the
loopback interface only and, unless certificates are given, with TLS and
credentials made for the run (when the cryptography package is installed),
so other users of the machine cannot join it either.
"""

from __future__ import annotations

import os
import sys
from dataclasses import dataclass
from typing import Any, Optional


@dataclass(frozen=True)
class Certificates:
    """The files of a TLS set-up: the authority that signed every member's
    certificate, and this member's certificate and key."""

    ca_file: str
    cert: str
    key: str

    def security(self) -> Any:
        from distributed import Security

        return Security(
            tls_ca_file=self.ca_file,
            tls_client_cert=self.cert,
            tls_client_key=self.key,
            tls_scheduler_cert=self.cert,
            tls_scheduler_key=self.key,
            tls_worker_cert=self.cert,
            tls_worker_key=self.key,
            require_encryption=True,
        )


def _run_security() -> Optional[Any]:
    """TLS with a certificate authority and credentials made for this run
    only, or None when they cannot be made here."""
    from distributed import Security

    try:
        return Security.temporary()
    except ImportError:
        print(
            "sdwfilter.dask: warning: the cryptography package is missing, so the local "
            "cluster runs without TLS; other users of this machine could connect to it",
            file=sys.stderr,
        )
        return None


class LocalClient:
    """A client of a local cluster started for it; close() stops both."""

    def __init__(self, workers: Optional[int] = None, certificates: Optional[Certificates] = None):
        from distributed import Client, LocalCluster

        from ._main_guard import refuse_unguarded_main

        refuse_unguarded_main()

        security = certificates.security() if certificates else _run_security()
        self.cluster = LocalCluster(
            n_workers=workers or os.cpu_count() or 1,
            threads_per_worker=1,
            processes=True,
            host="127.0.0.1",
            dashboard_address="127.0.0.1:0",
            protocol="tls://" if security is not None else "tcp://",
            security=security,
        )
        self.client = Client(self.cluster, security=security)

    def close(self) -> None:
        self.client.close()
        self.cluster.close()

    def __enter__(self) -> "LocalClient":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()


def local_client(workers: Optional[int] = None, certificates: Optional[Certificates] = None):
    """A Client of a new local cluster; the cluster stops with close_cluster()."""
    local = LocalClient(workers, certificates)
    client = local.client
    client.close_cluster = local.close  # type: ignore[attr-defined]
    return client


def remote_client(address: str, certificates: Optional[Certificates] = None) -> Any:
    from distributed import Client

    if certificates is None and address.startswith("tls://"):
        raise ValueError("a tls:// scheduler needs --tls-ca-file, --tls-cert and --tls-key")
    return Client(address, security=certificates.security() if certificates else None)
