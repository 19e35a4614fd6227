#!/usr/bin/env bash
# Differential check of two dispmod builds: runs the same generated input
# decks with both and compares every output byte for byte.
#
#   bash scripts/compare_builds.sh BASE_DISPMOD NEW_DISPMOD [N]
#
# BASE_DISPMOD, NEW_DISPMOD: the two dispmod programs (e.g. /tmp/base-build/run/dispmod
# and build/run/dispmod). N: number of valid decks (default 300).
#
# A baseline build of an earlier commit, beside the working tree:
#   git worktree add --detach /tmp/base-src <commit>
#   (cd /tmp/base-src && cmake -B /tmp/base-build -DDM_TESTS=OFF -DDM_BENCH=OFF &&
#    cmake --build /tmp/base-build -j4 --target dispmod)
#   bash scripts/compare_builds.sh /tmp/base-build/run/dispmod build/run/dispmod 300
#   SKIP_PNG=1 LABEL=map bash scripts/compare_builds.sh ...   (a build that redraws the map)
#
# scripts/diffcheck.py writes the decks (the same decks for the same N, EDGE and
# SEED): every release mode (1/2, 3/4 reading a CD.OUT, 5/6 writing it),
# concentration and dose contours, steady wind and wind meander (WINDIR.DAT),
# the chemicals with models of their own (CLX, AMA, NOX, HFX, FXX) and the
# generic ones of data/chemicals/, stabilities 1-6 and fractional pairs, wind
# 1-10 m/s, air 250-310 K, humidity 0-100 %, puffs of 1-50000 kg and plumes of
# 0.1-1000 kg/s. EDGE further decks each put one value at or past an edge
# (calm wind, 225 K, zero amount, release mode 7, ...). Every DIALOGUE_EVERY-th
# valid deck is also run as a piped dialogue session (save, limit change, the
# README session, wind-change time, wind meander switch, another case,
# replace question, refused names, replies that stop early).
#
# Each run happens in a fresh folder holding DISP.INP, case.dat and WINDIR.DAT
# (from the build's own data folder; a dialogue deck may bring its own
# case.dat) and, for release modes 3/4, the CD.OUT that the baseline writes for
# the same case as mode 5/6; standard input is /dev/null (or the replies), and
# DISPMOD_DATA is the data folder of the build's source tree (read from its
# CMakeCache.txt; BASE_DATA / NEW_DATA override). After the run standard
# output, standard error and the exit status are saved in the folder as
# stdout.txt, stderr.txt and status.txt, and every file of the two folders is
# compared byte for byte (XXSAVEXX.OUT, TSTDSPLT.DAT, CD.OUT, RERUN.BAT,
# repeat.dat, case.dat, RUN.OUT, ...); a TSTDSPLT.PNG whose bytes differ is
# compared pixel by pixel.
#
# Each run is put in one class:
#   identical        every file, the output, the errors and the status agree
#   stderr only      only standard error differs (e.g. a warning added)
#   added files only the new build wrote files beside the same outputs (and
#                    perhaps standard error differs)
#   refused by new   the base ran it (status 0), the new build refused it (1)
#   status changed   any other change of the exit status
#   output differs   same status, some output file or standard output differs
# Every run that is not identical is kept under DIFF_DIR/<run>/ (input/ with
# the deck, base/ and new/ with the two folders, diff.txt with the first
# difference of each file).
#
# Settings (environment): SEED (1), EDGE (20), DIALOGUE_EVERY (4), SKIP_PNG=1
# (leave TSTDSPLT.PNG out, for a build that changes the map on purpose),
# IGNORE_LINES (a Python regular expression: text lines matching it are left
# out of the comparison, e.g. '_utc": ' for the clock times of RESULT.json),
# TIMEOUT (seconds per run, 120), WORK (scratch folder, default a new one under
# /tmp), DIFF_DIR (default /tmp/diff-cases/$LABEL), LABEL (default "new").
# Exit status: 0 when every run is identical, 1 when any is not, 2 usage error.
set -uo pipefail
# The whole script is one brace group, read in full before it runs, so that
# editing the file during a run does not change the running script.
{
usage() { echo "usage: compare_builds.sh BASE_DISPMOD NEW_DISPMOD [N]" >&2; exit 2; }
[ $# -ge 2 ] && [ $# -le 3 ] || usage
here=$(cd "$(dirname "$0")" && pwd)
base_bin=$(readlink -f "$1"); new_bin=$(readlink -f "$2"); n=${3:-300}
for b in "$base_bin" "$new_bin"; do
  [ -x "$b" ] || { echo "compare_builds.sh: $b: not an executable program" >&2; exit 2; }
done
case $n in ''|*[!0-9]*) usage ;; esac

# The data folder of the source tree a build comes from.
data_of() {
  local cache src
  cache="$(dirname "$(dirname "$1")")/CMakeCache.txt"
  src=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache" 2>/dev/null)
  [ -n "$src" ] && [ -d "$src/data" ] || { echo "compare_builds.sh: no data folder found for $1 (set BASE_DATA / NEW_DATA)" >&2; exit 2; }
  echo "$src/data"
}
base_data=${BASE_DATA:-$(data_of "$base_bin")} || exit 2
new_data=${NEW_DATA:-$(data_of "$new_bin")} || exit 2
label=${LABEL:-new}
work=${WORK:-$(mktemp -d /tmp/compare-builds.XXXXXX)}
diff_dir=${DIFF_DIR:-/tmp/diff-cases/$label}
timeout_s=${TIMEOUT:-120}
skip=()
[ "${SKIP_PNG:-0}" = 1 ] && skip=(--skip TSTDSPLT.PNG)
[ -n "${IGNORE_LINES:-}" ] && skip+=(--ignore-lines "$IGNORE_LINES")

rm -rf "$work/decks" "$work/runs" "$diff_dir"
mkdir -p "$work/decks" "$work/runs" "$diff_dir"
python3 "$here/diffcheck.py" gen "$work/decks" "$n" --edge "${EDGE:-20}" --seed "${SEED:-1}" \
  --dialogue-every "${DIALOGUE_EVERY:-4}" || exit 2

echo "base: $base_bin (data $base_data)"
echo "new:  $new_bin (data $new_data)"
if ! diff -rq -x examples "$base_data" "$new_data" >/dev/null 2>&1; then
  echo "note: the two data folders differ:"; diff -rq -x examples "$base_data" "$new_data" | sed 's/^/  /'
fi

# run_one BIN DATA FOLDER STDIN: runs dispmod in FOLDER, keeps its output there.
run_one() {
  local bin=$1 data=$2 dir=$3 input=$4 rc
  (cd "$dir" && DISPMOD_DATA="$data" timeout "$timeout_s" "$bin" <"$input" >"$dir.stdout" 2>"$dir.stderr")
  rc=$?
  mv "$dir.stdout" "$dir/stdout.txt"; mv "$dir.stderr" "$dir/stderr.txt"
  echo "$rc" >"$dir/status.txt"
}

# prepare FOLDER DATA DECKDIR: the case folder of one run.
prepare() {
  local dir=$1 data=$2 deck=$3
  mkdir -p "$dir"
  cp "$deck/DISP.INP" "$dir/"
  if [ -f "$deck/case.dat" ]; then cp "$deck/case.dat" "$dir/"; else cp "$data/case.dat" "$dir/"; fi
  cp "$data/WINDIR.DAT" "$dir/"
}

declare -A count
classes=("identical" "stderr only" "added files only" "refused by new" "status changed" "output differs")
for c in "${classes[@]}"; do count["valid/$c"]=0; count["edge/$c"]=0; count["dialogue/$c"]=0; done
png_notes=0
summary="$diff_dir/summary.txt"
: >"$summary"

for deck in "$work/decks"/*/; do
  deck=${deck%/}; name=$(basename "$deck")
  kind=$(sed -n 's/^kind //p' "$deck/meta.txt")
  variants=(plain)
  [ -f "$deck/replies.txt" ] && variants+=(dialogue)
  for v in "${variants[@]}"; do
    run="$name"; group=$kind; input=/dev/null
    if [ "$v" = dialogue ]; then run="$name-dialogue"; group=dialogue; input="$deck/replies.txt"; fi
    r="$work/runs/$run"
    prepare "$r/base" "$base_data" "$deck"
    prepare "$r/new" "$new_data" "$deck"
    if [ -f "$deck/cdsource.inp" ]; then
      # The CD.OUT both builds read: the baseline's, for the same case as mode 5/6.
      mkdir -p "$r/cdprep"; cp "$base_data/case.dat" "$base_data/WINDIR.DAT" "$r/cdprep/"
      cp "$deck/cdsource.inp" "$r/cdprep/DISP.INP"
      (cd "$r/cdprep" && DISPMOD_DATA="$base_data" timeout "$timeout_s" "$base_bin" </dev/null >/dev/null 2>&1)
      if [ -f "$r/cdprep/CD.OUT" ]; then cp "$r/cdprep/CD.OUT" "$r/base/"; cp "$r/cdprep/CD.OUT" "$r/new/"; fi
    fi
    run_one "$base_bin" "$base_data" "$r/base" "$input"
    run_one "$new_bin" "$new_data" "$r/new" "$input"
    out=$(python3 "$here/diffcheck.py" compare "$r/base" "$r/new" "${skip[@]}")
    res=$?
    rcb=$(cat "$r/base/status.txt"); rcn=$(cat "$r/new/status.txt")
    if grep -q 'pixels identical' <<<"$out"; then png_notes=$((png_notes + 1)); fi
    if [ $res -eq 0 ]; then class="identical"
    elif [ "$rcb" != "$rcn" ] && [ "$rcb" = 0 ] && [ "$rcn" = 1 ]; then class="refused by new"
    elif [ "$rcb" != "$rcn" ]; then class="status changed"
    elif [ $res -eq 2 ]; then class="stderr only"
    elif [ $res -eq 3 ]; then class="added files only"
    else class="output differs"; fi
    count["$group/$class"]=$((count["$group/$class"] + 1))
    if [ "$class" != identical ]; then
      keep="$diff_dir/$run"
      mkdir -p "$keep/input"
      cp "$deck"/* "$keep/input/"
      cp -r "$r/base" "$r/new" "$keep/"
      { echo "$run: $class (status base $rcb, new $rcn)"; sed -n 's/^desc /  deck: /p' "$deck/meta.txt"
        [ "$v" = dialogue ] && sed -n 's/^dialogue /  dialogue: /p' "$deck/meta.txt"
        sed 's/^/  /' <<<"$out"; } >"$keep/diff.txt"
      cat "$keep/diff.txt" >>"$summary"
    fi
  done
done

total=0; same=0
{
  echo
  echo "== $label: $n valid decks, ${EDGE:-20} edge decks, dialogue sessions on every ${DIALOGUE_EVERY:-4}th valid deck (seed ${SEED:-1})"
  [ "${SKIP_PNG:-0}" = 1 ] && echo "   TSTDSPLT.PNG left out of the comparison"
  [ -n "${IGNORE_LINES:-}" ] && echo "   text lines matching '$IGNORE_LINES' left out of the comparison"
  for g in valid edge dialogue; do
    runs=0; for c in "${classes[@]}"; do runs=$((runs + count["$g/$c"])); done
    line="   $g runs: $runs;"
    for c in "${classes[@]}"; do line+=" $c ${count["$g/$c"]},"; done
    echo "${line%,}"
    total=$((total + runs)); same=$((same + count["$g/identical"]))
  done
  echo "   PNG bytes differing with identical pixels: $png_notes runs"
  echo "   all runs: $total, identical $same; differences kept in $diff_dir (scratch $work)"
} | tee -a "$summary"
[ "$same" -eq "$total" ]
exit
}
