# SPDX-License-Identifier: MIT
"""python3 -m sdwfilter FILE...: each document's JSON object on a line, as
sdwcat --format jsonl writes it; problems and warnings go to standard error
through the sdwfilter logger. Exits with 1 when any document failed, could not
be read or was read in part, as sdwcat does."""

from __future__ import annotations

import argparse
import logging
import os
import sys
from typing import List, Optional

from . import Error, convert
from ._archive_records import is_problem

_log = logging.getLogger("sdwfilter")


def _report_to_standard_error() -> None:
    """The logger's messages, as the command's own, on standard error (once,
    however often main runs)."""
    if any(getattr(handler, "_sdwfilter_command", False) for handler in _log.handlers):
        return
    handler = logging.StreamHandler(sys.stderr)
    handler._sdwfilter_command = True  # type: ignore[attr-defined]
    handler.setFormatter(logging.Formatter("sdwfilter: %(message)s"))
    _log.addHandler(handler)
    _log.setLevel(logging.WARNING)
    _log.propagate = False


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(
        prog="python3 -m sdwfilter",
        description="Convert StarOffice Writer documents to JSON lines.",
    )
    parser.add_argument("files", nargs="+", metavar="FILE")
    parser.add_argument("--charset", default="auto", help="8-bit character set (default: auto)")
    parser.add_argument("--no-extended", action="store_true",
                        help="ask the filter for the classic delivery only, as sdwcat --no-extended")
    arguments = parser.parse_args(argv)
    _report_to_standard_error()
    failed = 0
    try:
        for name in arguments.files:
            try:
                document = convert(name, charset=arguments.charset,
                                   extended=not arguments.no_extended)
            except Error as error:
                failed += 1
                _log.error("%s", error)
                continue
            except OSError as error:
                failed += 1
                _log.error("%s: %s", name, error.strerror or error)
                continue
            if is_problem(document.status):  # read in part: sdwcat exits 1 for it too
                failed += 1
            sys.stdout.write(document.to_json() + "\n")
        sys.stdout.flush()
    except BrokenPipeError:
        # The reader went away: say so once, and leave no error for the exit to report.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        _log.error("cannot write to standard output: the pipe is closed")
        return 1
    except ValueError as error:  # an unknown character set
        _log.error("%s", error)
        return 2
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
