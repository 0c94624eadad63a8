#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# sdwcat's manual page: it lints clean with groff (and mandoc, where it is
# installed), renders with man, lists the options --help lists, and every
# option it documents is one sdwcat's parser takes.
#
#   check_manual.sh SDWCAT MANUAL_PAGE
set -euo pipefail
sdwcat=$1 page=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

lint=$(groff -man -ww -z "$page" 2>&1) || fail "groff fails on the manual page"
[ -z "$lint" ] || fail "groff warns: $lint"
if command -v mandoc > /dev/null; then
  lint=$(mandoc -T lint -W warning "$page" 2>&1) || fail "mandoc: $lint"
fi
if command -v man > /dev/null; then
  errors=$(mktemp)
  trap 'rm -f "$errors"' EXIT
  rendered=$(MANWIDTH=80 man -l "$page" 2> "$errors" | col -b | tr -s ' ')
  [ ! -s "$errors" ] || fail "man -l warns: $(cat "$errors")"
  grep -q "sdwcat - convert StarOffice Writer documents" <<< "$rendered" ||
    fail "man -l renders no NAME line"
fi

# The options as each lists them: --help's entries begin with two spaces and
# a dash; the manual page's are the .TP lines of its OPTIONS section.
help_options=$("$sdwcat" --help | sed -n 's/^  \(-[^ ,]*\(, -[^ ]*\)\{0,1\}\( [A-Z][A-Z]*\)\{0,1\}\).*/\1/p')
page_options=$(awk '/^\.SH OPTIONS/ { on = 1; next } /^\.SH/ { on = 0 }
                    /^\.RS/ { depth++ } /^\.RE/ { depth-- }
                    on && !depth && prev == ".TP" { print } { prev = $0 }' "$page" |
               grep '^\\fB' | sed 's/\\f[BIR]//g; s/\\-/-/g')
[ -n "$help_options" ] || fail "no options in --help"
[ "$help_options" = "$page_options" ] ||
  fail "--help and the manual page list other options:"$'\n'"$(diff <(echo "$help_options") <(echo "$page_options"))"

# Each documented option, with a value where it takes one, then --help: the
# parser must know it.
value_for() {
  case $1 in
    FORMAT) echo text ;; N|SECONDS|MIB) echo 1 ;; NAME) echo auto ;; DIR) echo "${TMPDIR:-/tmp}" ;;
    FILE|LIST) echo /dev/null ;; *) fail "no sample value for $1" ;;
  esac
}
while IFS= read -r entry; do
  read -r -a words <<< "${entry//,/}"
  for word in "${words[@]}"; do
    [[ $word == -* ]] || continue
    args=("$word")
    last=${words[${#words[@]}-1]}
    [[ $last == -* ]] || args+=("$(value_for "$last")")
    "$sdwcat" "${args[@]}" --help > /dev/null 2>&1 || fail "sdwcat does not take ${args[*]}"
  done
done <<< "$help_options"
echo "manual page ok"
