# SPDX-License-Identifier: MIT
"""python3 -m sdwfilter FILE...: each document's JSON object on a line, as
sdwcat --format jsonl writes it; problems go to standard error."""

from __future__ import annotations

import argparse
import os
import sys
from typing import List, Optional

from . import Error, convert
from ._archive_records import is_problem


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
    failed = 0
    try:
        for name in arguments.files:
            try:
                document = convert(name, charset=arguments.charset,
                                   extended=not arguments.no_extended)
            except Error as error:
                failed += 1
                print(f"sdwfilter: {error}", file=sys.stderr)
                continue
            except OSError as error:
                failed += 1
                print(f"sdwfilter: {name}: {error.strerror or error}", file=sys.stderr)
                continue
            for warning in document.warnings:
                print(f"sdwfilter: {name}: warning: {warning}", file=sys.stderr)
            if is_problem(document.status):  # read in part: sdwcat exits 1 for it too
                failed += 1
            sys.stdout.write(document.to_json() + "\n")
        sys.stdout.flush()
    except BrokenPipeError:
        # The reader went away: say so once, and leave no error for the exit to report.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        print("sdwfilter: cannot write to standard output: the pipe is closed", file=sys.stderr)
        return 1
    except ValueError as error:  # an unknown character set
        print(f"sdwfilter: {error}", file=sys.stderr)
        return 2
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
