#!/usr/bin/env bash
# Whole dispmod sessions run by keys under scrmgr in a real terminal (tmux
# on a private socket), checked on the captured screen text and on the files
# left, which must equal those of the same session piped into dispmod.
#   tmux_sessions.sh SCRMGR DISPMOD DATA_DIR
set -euo pipefail
sock="scrmgr-test-$$"
. "$(dirname "$0")/tmux_harness.sh"
start() {  # start DIR COLS ROWS COMMAND...
  local dir=$1 cols=$2 rows=$3; shift 3
  T kill-server 2>/dev/null || true
  run_no=$((run_no + 1))
  T new-session -d -x "$cols" -y "$rows" -s s -c "$dir" \
    "PATH=$(dirname "$DISPMOD"):\$PATH $* ; echo \$? > '$dir/status'; sleep 600"
}
case_dir() {  # case_dir NAME [STORED-CASES]
  local d="$work/$1"
  mkdir -p "$d"
  cp "$DATA/examples/chlorine-puff/"* "$d/"
  if [ "${2:-0}" -gt 0 ]; then
    printf ' CASE FILE LISTINGS: DO NOT ERASE.\r\n' > "$d/case.dat"
    for i in $(seq 1 "$2"); do printf 'CASE%d.DAT     CASE%d.PLT    \r\n' "$i" "$i" >> "$d/case.dat"; done
  fi
  echo "$d"
}
same_files() {  # same_files KEYED PIPED
  local f
  for f in case.dat RERUN.BAT repeat.dat xxsavexx.out TSTDSPLT.DAT; do
    cmp -s "$1/$f" "$2/$f" || fail "$f differs between the keyed and the piped session"
  done
}

# --- Session 1: the README's session by keys --------------------------------
k=$(case_dir keyed1) p=$(case_dir piped1)
start "$k" 80 24 "$SCRMGR" "$DISPMOD"
wait_for "PRESS <ENTER> TO CONTINUE"
wait_for "the map: TSTDSPLT.PNG"
T send-keys -t s Enter
wait_for "End of run: what next?"
wait_for "2  Save the result files under names of your own"
wait_for ">   1  Change the run"
T send-keys -t s 1
wait_for "3  Switch wind meander on or off        wind meander is now OFF"
T send-keys -t s 1
wait_for "New contour limit: concentration"
wait_for "Lowest limit allowed (the level of concern): 10.0000    ppm"
T send-keys -t s 2 0
wait_for "New contour limit:                           20______ ppm"
T send-keys -t s Enter
wait_for "Change the run"
T send-keys -t s 4
wait_for "the map: TSTDSPLT.PNG"
T send-keys -t s Enter
wait_for "End of run: what next?"
T send-keys -t s 2
wait_for "Completed Case.dat read/checking: files =          0"
T send-keys -t s Enter
wait_for "Save the result files"
T send-keys -t s R U N 1 . D A T Enter
wait_for "Report file name:     RUN1.DAT____"
T send-keys -t s R U N 1 . P L T Enter
wait_for "End of run: what next?"
T send-keys -t s 4
[ "$(wait_end "$k")" = 0 ] || fail "session 1: exit status not 0"
(cd "$p" && printf '%s\n' '' 1 1 RET 20 4 '' 2 '' RET RUN1.DAT RUN1.PLT 4 | "$DISPMOD" > /dev/null)
same_files "$k" "$p"
grep -q "RUN1.DAT      RUN1.PLT" "$k/case.dat" || fail "session 1: case.dat lacks RUN1"
[ "$(grep -c 'DISPERSION CALCULATION RESULTS' "$k/xxsavexx.out")" = 2 ] || fail "session 1: not two report blocks"
grep -q "Contour for Concentration =    10.0 ppm" "$k/xxsavexx.out" || fail "session 1: no 10 ppm block"
grep -q "Contour for Concentration =    20.0 ppm" "$k/xxsavexx.out" || fail "session 1: no 20 ppm block"
[ "$(tr -d '\r' < "$k/repeat.dat")" = N ] || fail "session 1: repeat.dat is not N"
[ "$(grep -c 'RUN1.DAT' "$k/RERUN.BAT")" -ge 2 ] || fail "session 1: RERUN.BAT does not copy to RUN1.DAT"

# --- Session 2: F9, the case list (paging, scrolling), Esc, replace with Y --
k=$(case_dir keyed2 7) p=$(case_dir piped2 7)
start "$k" 80 24 "$SCRMGR" "$DISPMOD"
wait_for "PRESS <ENTER> TO CONTINUE"
T send-keys -t s Enter
wait_for "End of run: what next?"
T send-keys -t s 2
wait_for "files =          7"
T send-keys -t s Enter
wait_for "F2: list of stored cases"
T send-keys -t s F9                      # abandon saving
wait_for "End of run: what next?"
T send-keys -t s 2
wait_for "files =          7"
T send-keys -t s Enter
wait_for "F2: list of stored cases"
T send-keys -t s F2
wait_for "Stored cases: pick one to replace"
wait_for "CASE5.DAT     CASE5.PLT"
T capture-pane -p -t s | grep -qF "CASE6.DAT" && fail "the first page shows more than five cases"
T send-keys -t s PgDn
wait_for "CASE7.DAT     CASE7.PLT"
T capture-pane -p -t s | grep -qF "CASE2.DAT" && fail "page down from the top does not show cases 3-7"
T send-keys -t s Escape                  # back with blank names: refused
wait_for "DATA FILE NAME MUST BE PROVIDED"
T send-keys -t s F2
wait_for "CASE1.DAT     CASE1.PLT"
T send-keys -t s Tab Tab Down Down Down Down Down   # into the list, past its last row
wait_for "CASE6.DAT     CASE6.PLT"
T send-keys -t s Enter                   # take row 5 (case 6)
wait_for "Replace a stored case?"
wait_for "The DATA file name CASE6.DAT    belongs to a stored case:"
T send-keys -t s Y Enter
wait_for "End of run: what next?"
T send-keys -t s 4
[ "$(wait_end "$k")" = 0 ] || fail "session 2: exit status not 0"
(cd "$p" && printf '%s\n' '' 2 '' FK9 '' '' 2 '' FK2 '' '' PGD '' '' ESC '' '' FK2 '' '' LST '' '' \
   RET CASE6.DAT CASE6.PLT RET Y 4 | "$DISPMOD" > /dev/null)
same_files "$k" "$p"
grep -q "COPY XXSAVEXX.OUT CASE6.DAT" "$k/RERUN.BAT" || fail "session 2: RERUN.BAT does not replace case 6"

echo "both sessions: screens and files as piped"
