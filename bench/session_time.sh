#!/usr/bin/env bash
# Wall time of the README's scripted session (limit 20 ppm, the second plot,
# save as RUN1.DAT / RUN1.PLT, quit) run two ways on the chlorine puff:
#   piped:  the replies piped into dispmod (no terminal)
#   scrmgr: the same session by keys under scrmgr in a tmux terminal; every
#           key is typed at once and scrmgr holds each for its question
#   tmux:   the tmux start/stop alone (included in the scrmgr figure)
# The end of a tmux run is seen by polling for a file every 5 ms.
#   bench/session_time.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
data=$(realpath data)
work=$(mktemp -d)
trap 'tmux -L sesstime kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
export DISPMOD_DATA=$data
cat > "$work/prepare" <<PREP
rm -rf "$work/case" && cp -r "$data/examples/chlorine-puff" "$work/case"
PREP
cat > "$work/piped" <<PIPED
cd "$work/case" && printf '%s\n' '' 1 1 RET 20 4 '' 2 '' RET RUN1.DAT RUN1.PLT 4 | "$build/run/dispmod" > /dev/null
PIPED
cat > "$work/keyed" <<KEYED
T() { tmux -L sesstime -f /dev/null "\$@"; }
rm -f "$work/done"
T new-session -d -x 80 -y 24 -s s -c "$work/case" "PATH=$build/run:\\\$PATH $build/screen/scrmgr dispmod; touch '$work/done'"
T send-keys -t s Enter 1 1 2 0 Enter 4 Enter 2 Enter R U N 1 . D A T Enter R U N 1 . P L T Enter 4
until [ -e "$work/done" ]; do sleep 0.005; done
T kill-server 2>/dev/null || true
grep -q RUN1.DAT "$work/case/case.dat"
KEYED
cat > "$work/tmuxonly" <<TMUX
rm -f "$work/done"
tmux -L sesstime -f /dev/null new-session -d -x 80 -y 24 -s s "touch '$work/done'"
until [ -e "$work/done" ]; do sleep 0.005; done
tmux -L sesstime kill-server 2>/dev/null || true
TMUX
hyperfine --warmup 2 --runs 15 --prepare "bash $work/prepare" \
  -n piped "bash $work/piped" -n scrmgr "bash $work/keyed" -n tmux "bash $work/tmuxonly"
