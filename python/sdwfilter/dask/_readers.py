# SPDX-License-Identifier: MIT
"""A finished run's output as Dask collections: the shards' JSON lines as a
``dask.bag`` of dicts, and one row per line as a ``dask.dataframe``.

The shards read are those the run's manifest names, in the order it first
names them (the manifest is written last, so a run that did not finish has
none, and a shard of a batch a rerun replaced is never read). One partition
per shard; within a shard, its lines in input order.
"""

from __future__ import annotations

import json
import os
from typing import Any, Dict, List, Optional, Union

PathLike = Union[str, bytes, "os.PathLike[Any]"]

MANIFEST_NAME = "manifest.jsonl"

# The columns of read_metadata: name, pandas dtype, and where the value is in
# a shard line (a path of keys). Strings are kept as the JSON has them (dates
# in ISO 8601); counts are integers or missing (pandas' nullable Int64).
_COLUMNS = (
    ("file", "object", ("file",)),
    ("fileBytes", "object", ("fileBytes",)),
    ("status", "object", ("status",)),
    ("error", "object", ("error",)),
    ("warnings", "Int64", ("warnings",)),
    ("paragraphs", "Int64", ("paragraphs",)),
    ("pages", "Int64", ("statistics", "pages")),
    ("words", "Int64", ("statistics", "words")),
    ("characters", "Int64", ("statistics", "characters")),
    ("dc:title", "object", ("metadata", "dc:title")),
    ("dc:subject", "object", ("metadata", "dc:subject")),
    ("dc:description", "object", ("metadata", "dc:description")),
    ("meta:keyword", "object", ("metadata", "meta:keyword")),
    ("meta:initial-creator", "object", ("metadata", "meta:initial-creator")),
    ("dc:creator", "object", ("metadata", "dc:creator")),
    ("meta:creation-date", "object", ("metadata", "meta:creation-date")),
    ("dc:date", "object", ("metadata", "dc:date")),
    ("meta:print-date", "object", ("metadata", "meta:print-date")),
    ("meta:printed-by", "object", ("metadata", "meta:printed-by")),
    ("meta:editing-duration", "object", ("metadata", "meta:editing-duration")),
    ("meta:editing-cycles", "Int64", ("metadata", "meta:editing-cycles")),
    ("meta:template.name", "object", ("metadata", "meta:template", "name")),
    ("meta:template.file", "object", ("metadata", "meta:template", "file")),
    ("meta:template.date", "object", ("metadata", "meta:template", "date")),
)

# Lists whose length is the column's value.
_LENGTHS = {"warnings", "paragraphs"}


def _manifest(output_dir: PathLike) -> str:
    path = os.path.join(os.path.abspath(os.fsdecode(output_dir)), MANIFEST_NAME)
    if not os.path.exists(path):
        raise FileNotFoundError(
            f"no {MANIFEST_NAME} in {os.fsdecode(output_dir)}: not the output folder of a finished "
            "run of convert_archive")
    return path


def shard_paths(output_dir: PathLike) -> List[str]:
    """The shards of the finished run in output_dir that hold lines, in the
    order its manifest first names them."""
    manifest = _manifest(output_dir)
    folder = os.path.dirname(manifest)
    seen: Dict[str, None] = {}
    with open(manifest, encoding="utf-8", errors="surrogateescape") as file:
        for line in file:
            output = json.loads(line).get("output")
            if output is not None:
                seen.setdefault(os.path.join(folder, output), None)
    return list(seen)


def read_shards(output_dir: PathLike):
    """The JSON lines of the finished run in output_dir as a dask.bag of
    dicts, one partition per shard: a document's line as sdwcat's
    ``--format jsonl`` writes it, or the failure object of an input that gave
    no document (``status`` ``failed`` or ``unreadable``)."""
    import dask.bag

    paths = shard_paths(output_dir)
    if not paths:
        return dask.bag.from_sequence([], npartitions=1)
    return dask.bag.read_text(paths, errors="surrogateescape").map(json.loads)


def _value(record: Dict[str, Any], path: tuple) -> Any:
    value: Any = record
    for key in path:
        if not isinstance(value, dict):
            return None
        value = value.get(key)
    return value


def metadata_row(record: Dict[str, Any]) -> Dict[str, Any]:
    """A shard line's row of read_metadata."""
    row = {}
    for name, _, path in _COLUMNS:
        value = _value(record, path)
        row[name] = len(value) if name in _LENGTHS and value is not None else value
    return row


def _empty_frame():
    import pandas

    return pandas.DataFrame({name: pandas.Series([], dtype=dtype) for name, dtype, _ in _COLUMNS})


def metadata_frame(path: Optional[str]):
    """The rows of one shard as a pandas DataFrame of read_metadata's columns."""
    import pandas

    if path is None:
        return _empty_frame()
    with open(path, encoding="utf-8", errors="surrogateescape") as file:
        rows = [metadata_row(json.loads(line)) for line in file]
    if not rows:
        return _empty_frame()
    frame = pandas.DataFrame(rows, columns=[name for name, _, _ in _COLUMNS])
    return frame.astype({name: dtype for name, dtype, _ in _COLUMNS})


def read_metadata(output_dir: PathLike):
    """The finished run in output_dir as a dask.dataframe, one row per shard
    line (a document or an input that failed) and one partition per shard:
    its file, status and error, the counts (warnings, paragraphs, pages,
    words, characters, editing cycles) as integers or missing, and the
    metadata fields under their JSON names (``dc:title``,
    ``meta:creation-date`` as ISO 8601 text, ``meta:template.name``), missing
    where the document does not say or was converted with the classic
    delivery. Needs pandas (Debian: python3-pandas)."""
    import dask.dataframe

    paths: List[Optional[str]] = list(shard_paths(output_dir)) or [None]
    return dask.dataframe.from_map(metadata_frame, paths, meta=_empty_frame(),
                                   label="sdwfilter-metadata", enforce_metadata=False)
