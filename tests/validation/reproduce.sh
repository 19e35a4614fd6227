#!/usr/bin/env bash
# Runs dmvalidate on one trial and checks that every score row it prints is
# in the published page, character for character.
#   reproduce.sh DMVALIDATE DISPMOD DATA TRIALS.csv VALIDATION.md TRIAL
set -euo pipefail
dmvalidate=$1 dispmod=$2 data=$3 trials=$4 page=$5 trial=$6
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$dmvalidate" --dispmod "$dispmod" --data "$data" --trials "$trials" --scratch "$scratch" --trial "$trial" \
  >"$scratch/rows.txt"
rows=$(grep -c "^| $trial |" "$scratch/rows.txt" || true)
if [ "$rows" -lt 4 ]; then
  echo "expected a score row per configuration for '$trial', got $rows:" >&2
  cat "$scratch/rows.txt" >&2
  exit 1
fi
status=0
while IFS= read -r row; do
  case "$row" in
    "| $trial |"*)
      if ! grep -qF -- "$row" "$page"; then
        echo "not in $page: $row" >&2
        status=1
      fi ;;
  esac
done <"$scratch/rows.txt"
[ $status -eq 0 ] && echo "$rows score rows of '$trial' reproduced"
exit $status
