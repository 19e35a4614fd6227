// scrmgr: runs a command under the screen manager on this terminal.
#pragma once

namespace scrmgr {

// scrmgr COMMAND [ARGS...]. Returns the exit status: the command's own (128 +
// the signal when it was killed), 127 when it cannot be started, 2 for a
// usage error or when standard input/output is not a terminal.
int scrmgr_main(int argc, char** argv);

}  // namespace scrmgr
