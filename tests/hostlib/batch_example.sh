#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The C example of docs/batch-runs.md, taken from the page as printed,
# compiled as strict C99 against the build tree and run over a folder of
# documents with three jobs: its output and manifest are sdwcat's with the
# same jobs, and it exits as sdwcat does.
#
#   batch_example.sh DOC WORK CC INCLUDE LIBDIR SDWCAT DOCUMENTS_WRITER [FLAGS LINKER]
set -euo pipefail
doc=$1 work=$2 cc=$3 include=$4 libdir=$5 sdwcat=$6 write_documents=$7
extra_flags=${8:-}
linker=${9:-$cc}
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

awk '$0 == "<!-- example: sdwbatch.c -->" { found = 1; next }
     found == 1 && /^```c$/ { found = 2; next }
     found == 2 && /^```$/ { exit }
     found == 2 { print }' "$doc" > "$work/sdwbatch.c"
[ -s "$work/sdwbatch.c" ] || fail "$doc has no example sdwbatch.c"
"$cc" -std=c99 -pedantic-errors -Wall -Wextra -Werror $extra_flags -I"$include" \
  -c -o "$work/sdwbatch.o" "$work/sdwbatch.c" || fail "sdwbatch.c does not compile"
"$linker" $extra_flags -o "$work/sdwbatch" "$work/sdwbatch.o" -L"$libdir" -lsdwhost \
  -Wl,-rpath,"$libdir" || fail "sdwbatch.c does not link"

"$write_documents" "$work/documents"
set +e
"$sdwcat" -q --jobs 3 --format jsonl --manifest "$work/want.manifest" "$work/documents" \
  "$work/missing.sdw" > "$work/want.jsonl" 2> /dev/null
want=$?
"$work/sdwbatch" 3 "$work/got.manifest" "$work/documents" "$work/missing.sdw" \
  > "$work/got.jsonl" 2> "$work/got.err"
got=$?
set -e
cmp -s "$work/want.jsonl" "$work/got.jsonl" ||
  { diff "$work/want.jsonl" "$work/got.jsonl" >&2; fail "sdwbatch's output differs"; }
cmp -s "$work/want.manifest" "$work/got.manifest" ||
  { diff "$work/want.manifest" "$work/got.manifest" >&2; fail "sdwbatch's manifest differs"; }
[ "$got" = "$want" ] || fail "sdwbatch exits with $got, sdwcat with $want"
grep -q "missing.sdw" "$work/got.err" || fail "no message for the missing input"
echo "batch example ok"
