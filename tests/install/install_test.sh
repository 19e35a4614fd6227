#!/usr/bin/env bash
# An installed tree that has been moved still runs its cases: cmake --install
# into a staging prefix, move the prefix, run the installed dispmod on the
# example cases with DISPMOD_DATA unset and compare its files with the build
# tree's run; take a chemical file out of the installed data and see the run
# stop naming it (so the data really come from the moved tree); then build the
# small consumer project against the moved tree with find_package(dispmod) and
# run it.
#   install_test.sh BUILD_DIR SOURCE_DIR [CXX_FLAGS]
set -euo pipefail
build=$1 src=$2 flags=${3:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "install_test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$scratch/staged" >/dev/null
mv "$scratch/staged" "$scratch/moved"
prefix=$scratch/moved
[ -x "$prefix/bin/dispmod" ] || fail "bin/dispmod not installed"
[ -x "$prefix/bin/plotview" ] || fail "bin/plotview not installed"
[ -f "$prefix/share/dispmod/chemicals/CLXPROP.DAT" ] || fail "share/dispmod/chemicals not installed"

for ex in "$src"/data/examples/*/; do
  [ -f "$ex/DISP.INP" ] || continue  # a folder holding only a case file for zeph
  name=$(basename "$ex")
  for where in built installed; do
    mkdir -p "$scratch/$where/$name"
    find "$ex" -maxdepth 1 -type f ! -name '*.md' -exec cp {} "$scratch/$where/$name/" \;
  done
  (cd "$scratch/built/$name" && DISPMOD_DATA="$src/data" "$build/run/dispmod" </dev/null >screen.log) ||
    fail "$name: build-tree dispmod failed"
  status=0
  (cd "$scratch/installed/$name" && env -u DISPMOD_DATA "$prefix/bin/dispmod" </dev/null >screen.log 2>err.log) ||
    status=$?
  [ "$status" -eq 0 ] || fail "$name: installed dispmod exit status $status: $(cat "$scratch/installed/$name/err.log")"
  for f in xxsavexx.out TSTDSPLT.DAT RERUN.BAT screen.log; do
    cmp -s "$scratch/built/$name/$f" "$scratch/installed/$name/$f" || fail "$name: $f differs from the build tree's"
  done
  (cd "$scratch/installed/$name" && env -u DISPMOD_DATA "$prefix/bin/plotview" </dev/null >/dev/null) ||
    fail "$name: installed plotview failed"
done

# The sweep runner finds the moved tree's data too.
if [ -x "$prefix/bin/dmsweep" ]; then
  (cd "$scratch" && env -u DISPMOD_DATA "$prefix/bin/dmsweep" "$prefix/share/dispmod/sweeps/chlorine.toml" \
      --jobs 2 --output sweep.csv 2>/dev/null) || fail "the installed dmsweep failed on the example sweep"
  rows=$(($(wc -l < "$scratch/sweep.csv") - 1))
  [ "$rows" -eq 72 ] || fail "the example sweep gave $rows rows, expected 72"
fi

# The data come from the moved tree: without its chlorine file the run stops.
mv "$prefix/share/dispmod/chemicals/CLXPROP.DAT" "$scratch/CLXPROP.DAT"
mkdir -p "$scratch/nochem" && cp "$src"/data/examples/chlorine-puff/DISP.INP "$scratch/nochem/"
status=0
(cd "$scratch/nochem" && env -u DISPMOD_DATA "$prefix/bin/dispmod" </dev/null >/dev/null 2>err.log) || status=$?
[ "$status" -eq 2 ] || fail "without the installed CLXPROP.DAT: exit status $status, expected 2"
grep -q CLXPROP.DAT "$scratch/nochem/err.log" || fail "the message does not name CLXPROP.DAT"
mv "$scratch/CLXPROP.DAT" "$prefix/share/dispmod/chemicals/CLXPROP.DAT"

# A project of its own, built against the moved tree.
if [ -f "$prefix/lib/cmake/dispmod/dispmodConfig.cmake" ]; then
  cmake -S "$src/examples" -B "$scratch/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$scratch/consumer.log" 2>&1 ||
    { cat "$scratch/consumer.log" >&2; fail "the consumer project does not configure"; }
  cmake --build "$scratch/consumer" >>"$scratch/consumer.log" 2>&1 ||
    { cat "$scratch/consumer.log" >&2; fail "the consumer project does not build"; }
  out=$(env -u DISPMOD_DATA "$scratch/consumer/chlorine_zones") || fail "the consumer program failed"
  echo "$out"
  # The consumer prints the report's last footprint distance; compare with the build tree's report.
  # (the report prints 4 significant digits, the example 5).
  expected=$(awk 'NF==6 && $1 ~ /E/ {d=$2} END {print d}' "$scratch/built/chlorine-puff/xxsavexx.out")
  got=$(echo "$out" | awk '/^last footprint distance/ {print $4}')
  [ -n "$got" ] || fail "the consumer printed no footprint distance"
  awk -v a="$got" -v b="$expected" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(b > 0 && d <= 5e-4 * b) }' ||
    fail "consumer's distance $got m differs from the report's $expected m"
else
  fail "lib/cmake/dispmod/dispmodConfig.cmake not installed"
fi
echo "install_test: installed, moved, ran and consumed"
