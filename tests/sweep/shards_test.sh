#!/usr/bin/env bash
# A sweep split in four shards run by GNU parallel, merged in shard order,
# equals the single run row for row; the single run with all threads holds
# the same rows in another order.
#   shards_test.sh DMSWEEP DATA_DIR
set -euo pipefail
sweep=$1 data=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
cat > s.toml <<TOML
data = "$data"
[case]
chemical = "CLX"
release.liquid_fraction = 0.82
release.initial_radius_m = 10.0
weather.air_temperature_K = 293.2
weather.relative_humidity_percent = 70.0
weather.roughness_m = 0.1
contour.level_ppm = 10.0
[vary]
release.kind = ["puff", "plume"]
release.amount_kg = [5, 500, 2000]
weather.wind_speed_m_s = [0.0, 1.5, 5.0]
weather.stability = ["A", "D", "F"]
[zones]
set = "default"
TOML
status=0
"$sweep" s.toml --jobs 1 --output single.csv 2>/dev/null || status=$?
[ "$status" -eq 1 ] || { echo "single run: exit status $status, expected 1 (the wind speed 0 cases fail)"; exit 1; }
parallel --halt never "$sweep" s.toml --jobs 1 --shard {}/4 --output part{}.csv ::: 1 2 3 4 2>/dev/null || true
{ cat part1.csv; for k in 2 3 4; do tail -n +2 "part$k.csv"; done; } > merged.csv
cmp single.csv merged.csv || { echo "the merged shards differ from the single run"; diff single.csv merged.csv | head; exit 1; }
"$sweep" s.toml --output threads.csv 2>/dev/null || true
cmp <(sort single.csv) <(sort threads.csv) || { echo "the threaded run's rows differ"; exit 1; }
rows=$(($(wc -l < single.csv) - 1))
[ "$rows" -eq 54 ] || { echo "$rows rows, expected 54"; exit 1; }
errors=$(tail -n +2 single.csv | grep -c ',error,' || true)
[ "$errors" -eq 18 ] || { echo "$errors error rows, expected 18"; exit 1; }
echo "shards_test: 4 shards merged = single run ($rows rows, $errors error rows)"
