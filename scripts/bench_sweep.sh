#!/usr/bin/env bash
# Sweep throughput and parallel efficiency: a sweep of chlorine puffs and
# plumes (no maps, no zones) run by dmsweep with 1, 2, 4, ... threads up to
# the core count; the best of three runs for each. Prints cases per second,
# cases per second per thread and the parallel efficiency against 1 thread;
# then copies of a one-thread sweep on every core at once, the efficiency
# the machine itself allows.
#   bash scripts/bench_sweep.sh [CASES_PER_RELEASE_KIND]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target dmsweep >/dev/null
top=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
amounts=$(python3 -c "print(', '.join(str(100 + 40 * k) for k in range(${1:-50})))")
cat > "$work/bench.toml" <<TOML
data = "$top/data"
[case]
chemical = "CLX"
release.temperature_K = 239.2
release.liquid_fraction = 0.82
release.initial_radius_m = 10.0
weather.air_temperature_K = 293.2
weather.roughness_m = 0.1
contour.level_ppm = 10.0
release.time_h = 14.0
weather.cutoff_h = 16.0
[vary]
release.kind = ["puff", "plume"]
release.amount_kg = [$amounts]
weather.wind_speed_m_s = [2.0, 3.0, 5.0]
weather.stability = ["B", "D", "F"]
weather.relative_humidity_percent = [30, 70]
TOML
cores=$(nproc)
jobs_list="1"; j=2; while [ "$j" -lt "$cores" ]; do jobs_list="$jobs_list $j"; j=$((j * 2)); done; jobs_list="$jobs_list $cores"
printf '%6s %10s %12s %16s %11s\n' threads cases seconds "cases/s/thread" efficiency
base=""
for jobs in $jobs_list; do
  best=""
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    "$top/build/sweep/dmsweep" "$work/bench.toml" --jobs "$jobs" --force --output "$work/out.csv" 2>/dev/null
    end=$(date +%s.%N)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
    if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
  done
  cases=$(($(wc -l < "$work/out.csv") - 1))
  per=$(awk -v c="$cases" -v t="$best" -v j="$jobs" 'BEGIN { print c / t / j }')
  [ -z "$base" ] && base=$per
  printf '%6d %10d %12.3f %16.0f %10.0f%%\n' "$jobs" "$cases" "$best" "$per" "$(awk -v p="$per" -v b="$base" 'BEGIN { print 100 * p / b }')"
done


# The machine's own ceiling: one process running a share of the cases
# alone, then as many copies of it as there are cores at once (the same
# work each, nothing shared but the machine). Any efficiency lost here (a
# clock that slows with every core busy, shared caches, a host's other
# guests) is lost to the threads above as well.
share=$((cases / cores))
solo=""; crowd=""
for _ in 1 2 3; do
  start=$(date +%s.%N)
  "$top/build/sweep/dmsweep" "$work/bench.toml" --jobs 1 --limit "$share" --force --output "$work/solo.csv" 2>/dev/null
  end=$(date +%s.%N)
  t=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
  if [ -z "$solo" ] || awk -v t="$t" -v b="$solo" 'BEGIN { exit !(t < b) }'; then solo=$t; fi
  start=$(date +%s.%N)
  for k in $(seq 1 "$cores"); do
    "$top/build/sweep/dmsweep" "$work/bench.toml" --jobs 1 --limit "$share" --force --output "$work/copy-$k.csv" 2>/dev/null &
  done
  wait
  end=$(date +%s.%N)
  t=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
  if [ -z "$crowd" ] || awk -v t="$t" -v b="$crowd" 'BEGIN { exit !(t < b) }'; then crowd=$t; fi
done
printf '%6s %10d %12.3f %16s %10.0f%%   (%d copies of a %d-case one-thread sweep at once; alone: %.3f s)\n' copies \
  "$((share * cores))" "$crowd" "" "$(awk -v a="$solo" -v b="$crowd" 'BEGIN { print 100 * a / b }')" "$cores" "$share" "$solo"
