# SPDX-License-Identifier: MIT
"""The check made before a local cluster starts its worker processes.

Dask starts them with multiprocessing's "spawn" (or "forkserver") method:
each new process runs the main script again before it serves. A script that
starts the cluster at its top level, outside an
``if __name__ == "__main__":`` block, would so start a cluster in every
worker, for ever. This check finds that case before anything starts.
"""

from __future__ import annotations

import ast
import sys
from typing import Optional


class UnguardedMainError(RuntimeError):
    """A local cluster was asked for from the top level of a script that has
    no ``if __name__ == "__main__":`` block around the call."""


def _is_main_test(test: ast.expr) -> bool:
    """True for ``__name__ == "__main__"`` (either way round)."""
    if not isinstance(test, ast.Compare) or len(test.ops) != 1 or not isinstance(test.ops[0], ast.Eq):
        return False
    sides = [test.left, test.comparators[0]]
    names = [side for side in sides if isinstance(side, ast.Name) and side.id == "__name__"]
    texts = [side for side in sides if isinstance(side, ast.Constant) and side.value == "__main__"]
    return len(names) == 1 and len(texts) == 1


def _guarded_lines(source: str) -> list[tuple[int, int]]:
    """The line ranges of the script's top-level ``if __name__ == "__main__":`` blocks."""
    ranges = []
    for node in ast.parse(source).body:
        if isinstance(node, ast.If) and _is_main_test(node.test):
            ranges.append((node.lineno, node.end_lineno or node.lineno))
    return ranges


def _start_method() -> str:
    import dask

    return dask.config.get("distributed.worker.multiprocessing-method", "spawn")


def _unguarded_line() -> Optional[int]:
    """The line of the main script's top level that leads to this call when it
    lies outside every main block (so the workers would run it again), or None."""
    main = sys.modules.get("__main__")
    path = getattr(main, "__file__", None)
    if main is None or not path:
        return None  # the interactive interpreter, python -c: nothing is run again
    frame = sys._getframe(1)
    while frame is not None and not (
        frame.f_code.co_name == "<module>" and frame.f_globals is vars(main)
    ):
        frame = frame.f_back
    if frame is None:
        return None  # not called from the script's top level
    try:
        with open(path, encoding="utf-8") as script:
            guarded = _guarded_lines(script.read())
    except (OSError, SyntaxError, ValueError):
        return None  # no source to read: nothing to tell
    line = frame.f_lineno
    if any(first <= line <= last for first, last in guarded):
        return None
    return line


def refuse_unguarded_main() -> None:
    """Raises UnguardedMainError, at once and before any process starts, when
    the worker processes of a local cluster would run the calling script's
    top level again."""
    if _start_method() == "fork":
        return
    line = _unguarded_line()
    if line is None:
        return
    path = getattr(sys.modules["__main__"], "__file__", "the script")
    raise UnguardedMainError(
        f"{path}:{line}: a local Dask cluster starts its workers by running this script again; "
        'put the call under `if __name__ == "__main__":`, or pass a client'
    )
