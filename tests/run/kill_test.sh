#!/usr/bin/env bash
# kill -9 at random moments of a saving session: every file dispmod leaves is
# the one of the earlier session or the whole new one (the results report:
# the earlier one followed by whole new blocks only).
#   kill_test.sh DISPMOD DATA_FOLDER [TRIALS]
set -euo pipefail
dispmod=$1; data=$2; trials=${3:-150}
export DISPMOD_DATA=$data
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
mkdir "$work/case" "$work/old" "$work/new"
cd "$work/case"
cp "$data/examples/chlorine-puff/"{DISP.INP,WINDIR.DAT,case.dat} .
sed -i '3s/^ 1/ 5/' DISP.INP   # release mode 5: CD.OUT is written too
printf '\n2\n\nRET\nRUN1.DAT\nRUN1.PLT\n4\n' > "$work/replies1"
# Two passes (a limit change), then save under new names and quit.
printf '\n1\n1\nRET\n20\n4\n\n2\n\nRET\nRUN2.DAT\nRUN2.PLT\n4\n' > "$work/replies2"
"$dispmod" < "$work/replies1" >/dev/null 2>&1
files=(RUN.OUT CD.OUT xxsavexx.out TSTDSPLT.PNG TSTDSPLT.DAT case.dat repeat.dat RERUN.BAT)
for f in "${files[@]}"; do cp -p "$f" "$work/old/$f"; done
"$dispmod" < "$work/replies2" >/dev/null 2>&1
for f in "${files[@]}"; do cp -p "$f" "$work/new/$f"; done
# The report as it may stand: the earlier one plus 0, 1 or 2 whole blocks.
# A block starts with three lines of two blanks ("  " CR LF), then its title
# line "  DISPERSION CALCULATION RESULTS": 14 bytes before the title.
title_at=($(grep -a -b -o 'DISPERSION CALCULATION RESULTS' "$work/new/xxsavexx.out" | cut -d: -f1))
[ "${#title_at[@]}" = 3 ] || { echo "FAIL: expected 3 report blocks, found ${#title_at[@]}"; exit 1; }
head -c $((title_at[2] - 14)) "$work/new/xxsavexx.out" > "$work/one-block"
cmp -s <(head -c "$(stat -c %s "$work/old/xxsavexx.out")" "$work/one-block") "$work/old/xxsavexx.out" ||
  { echo "FAIL: the new report does not start with the earlier one"; exit 1; }

# How long a whole session takes, in milliseconds: kills fall in 0..that.
start=$(date +%s%N); "$dispmod" < "$work/replies2" >/dev/null 2>&1; stop=$(date +%s%N)
span=$(( (stop - start) / 1000000 + 5 ))

killed=0; finished=0; fail=0
for ((k = 1; k <= trials; k++)); do
  for f in "${files[@]}"; do cp -p "$work/old/$f" "$f"; done
  "$dispmod" < "$work/replies2" >/dev/null 2>&1 &
  pid=$!
  sleep "$(printf '0.%03d' $((RANDOM % span)))"
  if kill -9 "$pid" 2>/dev/null; then killed=$((killed + 1)); else finished=$((finished + 1)); fi
  wait "$pid" 2>/dev/null || true
  for f in "${files[@]}"; do
    if cmp -s "$f" "$work/old/$f" || cmp -s "$f" "$work/new/$f"; then continue; fi
    if [ "$f" = xxsavexx.out ] && cmp -s "$f" "$work/one-block"; then continue; fi
    echo "FAIL trial $k: $f is neither the earlier file nor a whole new one ($(stat -c %s "$f") bytes)"
    fail=1
  done
  [ "$fail" = 0 ] || break
done
echo "kill -9 trials: $((killed + finished)) ($killed killed during the session, $finished finished first; session ${span} ms)"
exit "$fail"
