#!/usr/bin/env bash
# Regenerates docs/VALIDATION.md and its scatter plots (docs/VALIDATION-<n>.png)
# from the field-trial table: builds dispmod and dmvalidate, runs every trial
# under the default model and each model option, prints the score rows.
#   scripts/validate.sh [TRIALS.csv]     (default: data/validation/fieldtrials.csv)
set -euo pipefail
cd "$(dirname "$0")/.."
trials="${1:-data/validation/fieldtrials.csv}"
if [ ! -f "$trials" ]; then
  echo "validate.sh: $trials: no such file (give the field-trial table as the argument)" >&2
  exit 2
fi
cmake -S . -B build >/dev/null
cmake --build build -j4 --target dispmod dmvalidate >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
build/validation/dmvalidate --dispmod build/run/dispmod --data data --trials "$trials" \
  --scratch "$scratch" --page docs/VALIDATION.md
