#!/usr/bin/env bash
# A sweep stopped by Ctrl-C (SIGINT) and then by a kill (SIGKILL) keeps the
# rows it finished, and --resume completes it: every case once, the same
# rows as an uninterrupted run.
#   interrupt_test.sh DMSWEEP DATA_DIR
set -euo pipefail
sweep=$1 data=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
amounts=$(seq -s ', ' 100 2 2098)
cat > s.toml <<TOML
data = "$data"
[case]
chemical = "CLX"
weather.wind_speed_m_s = 3.0
contour.level_ppm = 10.0
[vary]
release.kind = ["puff", "plume"]
release.amount_kg = [$amounts]
weather.stability = ["B", "D", "F"]
TOML
total=$((2 * 1000 * 3))
"$sweep" s.toml --jobs 4 --output whole.csv 2>/dev/null
for sig in INT KILL; do
  # A background job of a script ignores SIGINT unless it is given back.
  env --default-signal=INT "$sweep" s.toml --jobs 1 --output cut.csv $([ -f cut.csv ] && echo --resume) 2>/dev/null &
  pid=$!
  # The signal comes when 300 rows more than before are in the file, so that
  # it falls in the middle of the sweep; waiting gives up after 1500 polls of
  # 20 ms.
  before=$([ -f cut.csv ] && wc -l < cut.csv || echo 0)
  for _ in $(seq 1 1500); do
    now=$([ -f cut.csv ] && wc -l < cut.csv || echo 0)
    [ "$now" -ge $((before + 300)) ] && break
    sleep 0.02
  done
  kill -s "$sig" "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
done
done_rows=$(($(wc -l < cut.csv) - 1))
echo "interrupt_test: $done_rows of $total rows before the resume"
[ "$done_rows" -lt "$total" ] || { echo "the sweep finished before it was stopped: nothing tested"; exit 1; }
# Every finished row is whole: it ends with its line end.
[ -z "$(tail -c 1 cut.csv)" ] || echo "(a row was cut short; --resume drops it)"
"$sweep" s.toml --jobs 3 --resume --output cut.csv 2>/dev/null
cmp <(sort whole.csv) <(sort cut.csv) || { echo "the resumed sweep's rows differ from an uninterrupted run"; exit 1; }
dups=$(tail -n +2 cut.csv | cut -d, -f1 | sort | uniq -d | wc -l)
[ "$dups" -eq 0 ] || { echo "$dups cases written twice"; exit 1; }
echo "interrupt_test: stopped twice, resumed, $total rows as one run"
