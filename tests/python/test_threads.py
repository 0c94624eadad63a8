"""Threads convert at once, each document as it converts alone."""

from __future__ import annotations

import threading
from concurrent.futures import ThreadPoolExecutor

import sdwfilter


def test_several_threads_give_the_results_of_one(corpus_files, documents):
    names = [str(path) for path in corpus_files] + [str(documents / "cafe.sdw")]
    names = names * 8
    alone = [sdwfilter.convert(name).to_json() for name in names]
    greek = sdwfilter.convert(names[-1], charset="ISO-8859-7").to_json()

    running = set()
    lock = threading.Lock()

    def convert(index):
        with lock:
            running.add(threading.get_ident())
        # Every third with a charset of its own: no setting leaks between threads.
        if names[index].endswith("cafe.sdw") and index % 3 == 0:
            return sdwfilter.convert(names[index], charset="ISO-8859-7").to_json()
        return sdwfilter.convert(names[index]).to_json()

    with ThreadPoolExecutor(max_workers=8) as pool:
        together = list(pool.map(convert, range(len(names))))
    for index, name in enumerate(names):
        expected = greek if name.endswith("cafe.sdw") and index % 3 == 0 else alone[index]
        assert together[index] == expected, name
    assert len(running) > 1
