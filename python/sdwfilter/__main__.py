"""python3 -m sdwfilter FILE...: each document's JSON object on a line, as
sdwcat --format jsonl writes it; problems go to standard error."""

from __future__ import annotations

import argparse
import sys
from typing import List, Optional

from . import Error, convert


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
    for name in arguments.files:
        try:
            document = convert(name, charset=arguments.charset, extended=not arguments.no_extended)
        except (Error, OSError) as error:
            failed += 1
            print(f"sdwfilter: {error}", file=sys.stderr)
            continue
        for warning in document.warnings:
            print(f"sdwfilter: {name}: warning: {warning}", file=sys.stderr)
        sys.stdout.write(document.to_json() + "\n")
    sys.stdout.flush()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
