#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The call traces of the synthetic documents and of the corpus, as sdwcat
# writes them on Linux, and the test host's traces compared with them byte
# for byte.
#
#   traces.sh prepare WORK SDWCAT EXTRACT_STREAMS MAKE_TRACE_DOCUMENTS CORPUS
#       writes WORK/documents/*.sdw (the synthetic documents), WORK/streams/NAME/
#       (each document's streams, synthetic and corpus, one file a stream) and
#       WORK/linux/RUN/NAME.trace (sdwcat's traces) for every RUN below.
#       CORPUS is used when $SDW_CORPUS is not set; an absent corpus is
#       skipped.
#   traces.sh compare WORK OUT [--info EXPECTED] -- HOST...
#       runs HOST --runs RUNS OUT streams/NAME... in WORK, once for all
#       documents and runs, and requires OUT/RUN/NAME.trace to equal
#       WORK/linux/RUN/NAME.trace for every document and run (and OUT/info to
#       equal the file EXPECTED, when given). A HOST that starts with wine
#       runs in the prefix $WINEPREFIX, which must be set, and has its Wine
#       server stopped afterwards.
set -euo pipefail

# The body read whole and one paragraph per VwStreamRead, with read buffers
# of 1, 2 and 64 KiB; and both with extended delivery.
runs=(whole-1 whole-2 whole-64 stepped-1 stepped-2 stepped-64 extended-2 extstepped-1)
run_list=$(IFS=,; echo "${runs[*]}")

fail() { echo "traces: $*" >&2; exit 1; }

corpus_files() {
  local corpus=${SDW_CORPUS:-$1}
  if [ -d "$corpus" ]; then
    find "$corpus" -maxdepth 1 -type f | LC_ALL=C sort
  else
    echo "traces: no corpus at $corpus: synthetic documents only" >&2
  fi
}

prepare() {
  local work=$1 sdwcat=$2 extract=$3 make_documents=$4 corpus=$5
  rm -rf "$work/documents" "$work/streams" "$work/linux"
  mkdir -p "$work/linux"
  "$make_documents" "$work/documents"
  local files=()
  mapfile -t files < <(find "$work/documents" -maxdepth 1 -name '*.sdw' | LC_ALL=C sort; corpus_files "$corpus")
  [ ${#files[@]} -gt 0 ] || fail "no documents"
  local duplicates
  duplicates=$(for f in "${files[@]}"; do n=${f##*/}; echo "${n%.*}"; done | sort | uniq -d)
  [ -z "$duplicates" ] || fail "documents of the same name: $duplicates"
  "$extract" "$work/streams" "${files[@]}"
  local run kib stop
  for run in "${runs[@]}"; do
    kib=${run#*-}
    stop=()
    case "${run%%-*}" in
      stepped) stop=(--stop-every-paragraph) ;;
      extended) stop=(--extended) ;;
      extstepped) stop=(--extended --stop-every-paragraph) ;;
    esac
    # Documents the filter refuses make sdwcat exit 1; their traces are
    # written all the same, and each one is looked for below.
    "$sdwcat" --format trace --buffer-kib "$kib" "${stop[@]}" --output-dir "$work/linux/$run" \
      "${files[@]}" 2>"$work/linux/$run.log" || true
    for f in "${files[@]}"; do
      n=${f##*/}
      [ -s "$work/linux/$run/${n%.*}.trace" ] ||
        fail "sdwcat wrote no trace of $f in run $run: $(cat "$work/linux/$run.log")"
    done
  done
  echo "traces: ${#files[@]} documents, ${#runs[@]} runs, traces of sdwcat written"
}

compare() {
  local work=$1 out=$2 info=
  shift 2
  if [ "${1:-}" = --info ]; then info=$2; shift 2; fi
  [ "${1:-}" = -- ] || fail "compare wants -- before the host command"
  shift
  [ -d "$work/streams" ] || fail "no documents prepared in $work"
  local documents=()
  mapfile -t documents < <(cd "$work" && find streams -mindepth 1 -maxdepth 1 -type d | LC_ALL=C sort)
  rm -rf "${work:?}/$out"
  local status=0 wine=
  case "${1##*/}" in wine | wine32 | wine64) wine=yes ;; esac
  if [ -n "$wine" ]; then
    # A prefix of the caller's choosing, never the user's own; one Wine
    # session for every document and run, and nothing of Wine's own logging.
    [ -n "${WINEPREFIX:-}" ] || fail "set WINEPREFIX for a host run under Wine"
    export WINEDEBUG=${WINEDEBUG:--all}
  fi
  (cd "$work" && "$@" --runs "$run_list" "$out" "${documents[@]}") || status=$?
  if [ -n "$wine" ]; then wineserver -k 2>/dev/null || true; fi
  [ $status -eq 0 ] || fail "the host failed (exit status $status)"
  if [ -n "$info" ] && ! cmp -s "$info" "$work/$out/info"; then
    diff "$info" "$work/$out/info" >&2 || true
    fail "VwGetInfo answers differently"
  fi
  local run document name differing=0 compared=0
  for run in "${runs[@]}"; do
    for document in "${documents[@]}"; do
      name=${document##*/}.trace
      compared=$((compared + 1))
      if ! cmp -s "$work/linux/$run/$name" "$work/$out/$run/$name"; then
        differing=$((differing + 1))
        echo "differs: $run/$name" >&2
        diff "$work/linux/$run/$name" "$work/$out/$run/$name" 2>&1 | head -n 8 >&2 || true
      fi
    done
  done
  [ $differing -eq 0 ] || fail "$differing of $compared traces differ from sdwcat's"
  echo "traces: $compared traces (${#documents[@]} documents, ${#runs[@]} runs) identical to sdwcat's"
}

command=${1:-}
shift || true
case "$command" in
  prepare) [ $# -eq 5 ] || fail "prepare WORK SDWCAT EXTRACT_STREAMS MAKE_TRACE_DOCUMENTS CORPUS"
           prepare "$@" ;;
  compare) [ $# -ge 4 ] || fail "compare WORK OUT [--info EXPECTED] -- HOST..."
           compare "$@" ;;
  *) fail "usage: traces.sh prepare|compare ..." ;;
esac
