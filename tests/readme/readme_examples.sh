#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The C examples (examples/*.c), compiled as strict C99 against the build
# tree and run on the sample letter and on its streams as a folder (made by
# make_letter_streams); their output is what sdwcat makes of the same
# document.
#
#   readme_examples.sh EXAMPLES WORK CC INCLUDES LIBDIR SDWCAT LETTER MAKE_STREAMS [FLAGS LINKER]
#
# FLAGS are added to compiling and linking; LINKER, when given, links
# (the sanitizer builds link as C++ for the runtime's C++ parts).
set -euo pipefail
examples=$1 work=$2 cc=$3 includes=$4 libdir=$5 sdwcat=$6 letter=$7 write_streams=$8
extra_flags=${9:-}
linker=${10:-$cc}
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

build() {
  local name=$1 library=$2
  cp "$examples/$name.c" "$work/$name.c" || fail "no example $name.c"
  local flags=($extra_flags)
  for dir in $includes; do flags+=(-I"$dir"); done
  "$cc" -std=c99 -pedantic-errors -Wall -Wextra -Werror "${flags[@]}" -c -o "$work/$name.o" \
    "$work/$name.c" || fail "$name.c does not compile"
  "$linker" $extra_flags -o "$work/$name" "$work/$name.o" -L"$libdir" -l"$library" \
    -Wl,-rpath,"$libdir" || fail "$name.c does not link"
}

build sdwtext sdwhost
build sdwfolder sdwfilter

# The body as sdwcat writes it, the title before it.
"$sdwcat" --no-page-styles "$letter" > "$work/body.txt" 2>/dev/null
title=$("$sdwcat" --format json "$letter" 2>/dev/null | sed -n 's/^ *"title": "\(.*\)",\{0,1\}$/\1/p')
[ -n "$title" ] || fail "no title in sdwcat's JSON"
{ printf 'Title: %s\n\n' "$title"; cat "$work/body.txt"; } > "$work/want-sdwtext.txt"

"$work/sdwtext" "$letter" > "$work/sdwtext.txt" || fail "sdwtext failed on the letter"
cmp -s "$work/sdwtext.txt" "$work/want-sdwtext.txt" ||
  { diff "$work/want-sdwtext.txt" "$work/sdwtext.txt" >&2; fail "sdwtext's output differs"; }
if "$work/sdwtext" "$work/no-such.sdw" > /dev/null 2> "$work/missing.err"; then
  fail "sdwtext succeeded on a missing file"
fi
grep -qx "sdwtext: $work/no-such.sdw: no such file" "$work/missing.err" ||
  fail "sdwtext's message for a missing file: $(cat "$work/missing.err")"

# The host over a folder: the body's bytes, windows-1252.
"$write_streams" "$work/letter-streams"
"$work/sdwfolder" "$work/letter-streams" | iconv -f windows-1252 -t UTF-8 > "$work/sdwfolder.txt" ||
  fail "sdwfolder failed on the letter's streams"
cmp -s "$work/sdwfolder.txt" "$work/body.txt" ||
  { diff "$work/body.txt" "$work/sdwfolder.txt" >&2; fail "sdwfolder's output differs"; }
rm "$work/letter-streams/SwPageStyleSheets"
if "$work/sdwfolder" "$work/letter-streams" > /dev/null 2> "$work/refused.err"; then
  fail "sdwfolder converted a storage without its page styles"
fi
grep -q "not converted" "$work/refused.err" || fail "sdwfolder's message: $(cat "$work/refused.err")"
echo "examples ok"
