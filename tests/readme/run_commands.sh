#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the commands a Markdown file shows, as written, in order, in a scratch
# folder that stands for the repository after ./run: `build` is the build
# tree, `examples` the examples, HOME a folder of its own.
#
#   run_commands.sh MARKDOWN WORK BUILD SOURCE
#
# The ```sh blocks run in one bash (set -e), in order, and must succeed; a block after
# "<!-- prints: TEXT -->" must print TEXT. A block after "<!-- file: NAME -->"
# is written to NAME for the commands after it. The block after
# "<!-- set-up -->" must be exactly ./run and ./test (./test --fresh-machine
# runs those); any other block fails the test.
set -euo pipefail
markdown=$1 work=$2 build=$3 source=$4
fail() { echo "FAIL: $markdown: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work/home"
ln -s "$build" "$work/build"
ln -s "$source/examples" "$work/examples"
# Debian's interpreter, the one the module is built for, before any other.
export PATH=/usr/bin:/bin:$PATH HOME=$work/home
unset PKG_CONFIG_PATH PYTHONPATH

blocks=$work/.blocks
mkdir -p "$blocks"
# Splits the file into its fenced blocks, each with the marker before it:
# NNN.marker (the marker's text, empty for none), NNN.lang and NNN.body.
awk -v out="$blocks" '
  /^<!-- .* -->$/ && !inside { marker = substr($0, 6, length($0) - 9); next }
  /^```/ && !inside { inside = 1; n++; name = sprintf("%s/%03d", out, n)
                      print substr($0, 4) > (name ".lang"); print marker > (name ".marker")
                      printf "" > (name ".body"); marker = ""; next }
  /^```$/ && inside { inside = 0; next }
  inside { print > (name ".body"); next }
  /[^[:space:]]/ { marker = "" }' "$markdown"

# The blocks run one after the other in one shell, as a reader types them
# (what one exports, the next has); each block's output goes to NNN.out.
driver=$work/.driver.sh
echo 'set -e' > "$driver"
checks=()
for body in "$blocks"/*.body; do
  [ -e "$body" ] || fail "shows no command"
  base=${body%.body}
  lang=$(cat "$base.lang") marker=$(cat "$base.marker")
  case "$marker" in
    set-up)
      [ "$(sed 's/[[:space:]]*#.*//' "$body")" = "$(printf './run\n./test')" ] ||
        fail "the set-up block is not ./run and ./test: $(cat "$body")"
      continue ;;
    "file: "*)
      cp "$body" "$work/${marker#file: }"
      continue ;;
    "prints: "* | "") ;;
    *) fail "unknown marker <!-- $marker -->" ;;
  esac
  [ "$lang" = sh ] || fail "a $lang block that nothing runs (mark it with <!-- file: NAME -->)"
  printf 'echo %q > %q\nsource %q > %q 2>&1\n' "$base" "$work/.running" "$body" "$base.out" >> "$driver"
  checks+=("$base")
done
[ ${#checks[@]} -gt 0 ] || fail "shows no command"
if ! (cd "$work" && bash "$driver"); then
  base=$(cat "$work/.running")
  cat "$base.out" >&2
  fail "the commands fail: $(cat "$base.body")"
fi
for base in "${checks[@]}"; do
  marker=$(cat "$base.marker")
  echo "\$ $(tr '\n' ';' < "$base.body")"
  if [[ "$marker" == "prints: "* ]] && ! grep -qF -- "${marker#prints: }" "$base.out"; then
    cat "$base.out" >&2
    fail "the commands do not print '${marker#prints: }': $(cat "$base.body")"
  fi
done
echo "$markdown: ${#checks[@]} blocks of commands ran"
