#!/usr/bin/env bash
# Builds dispmod and plotview and runs every bundled example case
# (data/examples/<case>/) in a fresh working folder run-example/<case>/,
# with no replies on standard input (the end-of-run dialogue then quits).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build >/dev/null
cmake --build build -j "$jobs" --target dispmod plotview scrmgr
top=$(pwd)
out="$top/run-example"
rm -rf "$out"
mkdir -p "$out"
for src in data/examples/*/; do
  name=$(basename "$src")
  work="$out/$name"
  mkdir -p "$work"
  find "$src" -maxdepth 1 -type f ! -name '*.md' -exec cp {} "$work/" \;
  set +e
  (cd "$work" && DISPMOD_DATA="$top/data" "$top/build/run/dispmod" </dev/null >screen.log 2>errors.log)
  status=$?
  set -e
  echo "== $name: dispmod exit status $status; files in $work:"
  (cd "$work" && ls -l | sed -n '2,$p')
  if [ -s "$work/errors.log" ]; then echo "   errors:"; sed 's/^/   /' "$work/errors.log"; fi
done
echo
echo "Results: run-example/<case>/XXSAVEXX.OUT (report), TSTDSPLT.DAT (plot data),"
echo "TSTDSPLT.PNG (the map), screen.log (screen-manager records sent to the console)."
