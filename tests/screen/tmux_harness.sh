# The parts the real-terminal tests of scrmgr share, sourced by them after
#   set -euo pipefail; sock=<name of this test's tmux servers>
# with the programs as the first three arguments (SCRMGR DISPMOD DATA_DIR).
# Every start has a tmux server of its own on a private socket (a new one
# never meets one still shutting down); all are killed and removed at exit.
SCRMGR=$(realpath "$1") DISPMOD=$(realpath "$2") DATA=$(realpath "$3")
export DISPMOD_DATA=$DATA
work=$(mktemp -d)
run_no=0
T() { tmux -L "$sock-$run_no" -f /dev/null "$@"; }
cleanup() {
  T kill-server 2>/dev/null || true
  rm -rf "$work"
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock-"*  # the sockets of our own servers
}
trap cleanup EXIT
screen_text() { T capture-pane -p -t s 2>/dev/null || true; }
fail() { echo "FAIL: $*"; echo "--- screen:"; screen_text; exit 1; }

# Waits until the screen shows the text (a fixed string), up to 60 s.
wait_for() {
  local i
  for i in $(seq 1 600); do
    screen_text | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "screen never showed: $1"
}
# Waits until the session's command has ended (DIR/status written) and
# echoes its exit status, up to 60 s.
wait_end() {
  local i
  for i in $(seq 1 600); do
    [ -f "$1/status" ] && { cat "$1/status"; return 0; }
    sleep 0.1
  done
  fail "scrmgr did not end"
}
