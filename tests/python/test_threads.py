# SPDX-License-Identifier: MIT
"""Threads convert at once, each document as it converts alone, whatever
the others ask for (another character set, the classic delivery)."""

from __future__ import annotations

import threading
from concurrent.futures import ThreadPoolExecutor

import sdwfilter


def _settings(name: str, index: int) -> dict:
    if name.endswith("cafe.sdw") and index % 3 == 0:
        return {"charset": "ISO-8859-7"}
    if index % 4 == 1:
        return {"extended": False}
    return {}


def test_several_threads_give_the_results_of_one(corpus_files, documents):
    names = [str(path) for path in corpus_files] + [str(documents / "cafe.sdw")]
    names = names * 8
    alone = [sdwfilter.convert(name, **_settings(name, i)) for i, name in enumerate(names)]
    expected = [(document.to_json(), document.text) for document in alone]

    running = set()
    lock = threading.Lock()

    def convert(index):
        with lock:
            running.add(threading.get_ident())
        document = sdwfilter.convert(names[index], **_settings(names[index], index))
        return document.to_json(), document.text

    with ThreadPoolExecutor(max_workers=8) as pool:
        together = list(pool.map(convert, range(len(names))))
    for index, name in enumerate(names):
        assert together[index] == expected[index], (name, _settings(name, index))
    assert len(running) > 1
    # The deliveries differ where the documents say more than the classic calls.
    assert any(alone[i].metadata is None for i in range(len(names)))
    assert any(alone[i].metadata is not None for i in range(len(names)))
