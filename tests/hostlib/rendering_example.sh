#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The C example of docs/rendering.md, taken from the page as printed,
# compiled as strict C99 against the build tree and run: it writes what
# sdwcat --format jsonl writes, and exits as sdwcat does.
#
#   rendering_example.sh DOC WORK CC INCLUDE LIBDIR SDWCAT DOCUMENTS_WRITER [FLAGS LINKER]
set -euo pipefail
doc=$1 work=$2 cc=$3 include=$4 libdir=$5 sdwcat=$6 write_documents=$7
extra_flags=${8:-}
linker=${9:-$cc}
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

awk '$0 == "<!-- example: sdwjsonl.c -->" { found = 1; next }
     found == 1 && /^```c$/ { found = 2; next }
     found == 2 && /^```$/ { exit }
     found == 2 { print }' "$doc" > "$work/sdwjsonl.c"
[ -s "$work/sdwjsonl.c" ] || fail "$doc has no example sdwjsonl.c"
"$cc" -std=c99 -pedantic-errors -Wall -Wextra -Werror $extra_flags -I"$include" \
  -c -o "$work/sdwjsonl.o" "$work/sdwjsonl.c" || fail "sdwjsonl.c does not compile"
"$linker" $extra_flags -o "$work/sdwjsonl" "$work/sdwjsonl.o" -L"$libdir" -lsdwhost \
  -Wl,-rpath,"$libdir" || fail "sdwjsonl.c does not link"

"$write_documents" "$work/documents"
for set in "controls.sdw letter.sdw" "controls.sdw broken-chain.sdw" "random.sdw letter.sdw missing.sdw"; do
  files=()
  for name in $set; do files+=("$work/documents/$name"); done
  set +e
  "$sdwcat" -q --format jsonl "${files[@]}" > "$work/want.jsonl" 2> /dev/null
  want=$?
  "$work/sdwjsonl" "${files[@]}" > "$work/got.jsonl" 2>> "$work/got.err"
  got=$?
  set -e
  cmp -s "$work/want.jsonl" "$work/got.jsonl" ||
    { diff "$work/want.jsonl" "$work/got.jsonl" >&2; fail "sdwjsonl's output differs for $set"; }
  [ "$got" = "$want" ] || fail "sdwjsonl exits with $got, sdwcat with $want, for $set"
done
grep -q "broken-chain.sdw: read in part" "$work/got.err" || fail "no message for the document read in part"
echo "rendering example ok"
