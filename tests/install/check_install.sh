#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a scratch prefix and moves the prefix elsewhere, to
# show the install does not depend on where it was put; then, from the moved
# prefix: runs the installed sdwcat on a generated document, builds and runs a
# small C program with pkg-config and again with find_package, builds the
# examples (examples/*.c) with the commands examples/README.md prints, and
# lints the installed manual page.
#
#   check_install.sh BUILD WORK CONSUMER_SOURCE EXAMPLES LETTER MAKE_STREAMS
set -euo pipefail
build=$1 work=$2 source=$3 examples=$4 letter=$5 write_streams=$6
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work"
cmake --install "$build" --prefix "$work/first" > /dev/null || fail "install failed"
mv "$work/first" "$work/moved"
prefix=$work/moved
libdir=$(cd "$prefix" && dirname "$(find . -name libsdwhost.so -print -quit)")
[ "$libdir" != . ] || fail "no libsdwhost.so in the install"
libdir=$prefix/${libdir#./}

# The tool, with nothing in the environment pointing at the prefix.
want=$("$build/cli/sdwcat" --format json "$letter" 2> /dev/null)
got=$(env -u LD_LIBRARY_PATH "$prefix/bin/sdwcat" --format json "$letter" 2> "$work/sdwcat.err") ||
  fail "the installed sdwcat fails: $(cat "$work/sdwcat.err")"
[ "$got" = "$want" ] || fail "the installed sdwcat's output differs from the build's"

paragraphs=$("$build/cli/sdwcat" --no-page-styles "$letter" 2> /dev/null | wc -l)
expected="Letter to the Harbour Board: $paragraphs paragraphs"
export PKG_CONFIG_PATH=$libdir/pkgconfig
for module in sdwfilter sdwhost; do
  cflags=$(pkg-config --cflags "$module")
  case "$cflags" in *"$prefix"*) ;; *) fail "pkg-config --cflags $module names no path in the prefix: $cflags" ;; esac
done

# pkg-config.
cc -std=c99 -pedantic-errors -Wall -Wextra -Werror -o "$work/consumer-pc" "$source/consumer.c" \
  $(pkg-config --cflags --libs sdwhost sdwfilter) || fail "the consumer does not build with pkg-config"
got=$(LD_LIBRARY_PATH=$libdir "$work/consumer-pc" "$letter") || fail "the pkg-config consumer fails"
[ "$got" = "$expected" ] || fail "the pkg-config consumer says '$got', not '$expected'"

# find_package.
cmake -S "$source" -B "$work/consumer-cmake" -DCMAKE_PREFIX_PATH="$prefix" > /dev/null ||
  fail "the consumer does not configure with find_package"
cmake --build "$work/consumer-cmake" > /dev/null || fail "the consumer does not build with find_package"
got=$("$work/consumer-cmake/consumer" "$letter") || fail "the find_package consumer fails"
[ "$got" = "$expected" ] || fail "the find_package consumer says '$got', not '$expected'"

# The examples, built with the commands examples/README.md prints.
mkdir -p "$work/examples"
readme_example() {
  cp "$examples/$1" "$work/examples/$1"
  local command
  command=$(grep -m1 "^cc .* examples/$1 " "$examples/README.md")
  [ -n "$command" ] || fail "examples/README.md prints no command that builds $1"
  (cd "$work" && eval "$command") || fail "the examples' command fails: $command"
}
readme_example sdwtext.c
got=$(LD_LIBRARY_PATH=$libdir "$work/sdwtext" "$letter") || fail "the example sdwtext fails"
[ "$(head -n 1 <<< "$got")" = "Title: Letter to the Harbour Board" ] ||
  fail "the example sdwtext does not print the title first"
readme_example sdwfolder.c
"$write_streams" "$work/letter-streams"
got=$(LD_LIBRARY_PATH=$libdir "$work/sdwfolder" "$work/letter-streams") ||
  fail "the example sdwfolder fails"
[ "$(head -n 1 <<< "$got")" = "Marstrand, 14 April 1999" ] ||
  fail "the example sdwfolder does not begin with the letter's first line: $(head -n 1 <<< "$got")"

# The manual page, where man looks for it.
page=$prefix/share/man/man1/sdwcat.1
lint=$(groff -man -ww -z "$page" 2>&1) || fail "the installed manual page does not render"
[ -z "$lint" ] || fail "the installed manual page: $lint"
rendered=$(groff -man -Tascii "$page" 2> /dev/null | col -b | tr -s " ")
grep -q "sdwcat - convert" <<< "$rendered" || fail "the installed manual page has no NAME line"
echo "install ok"
