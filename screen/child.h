// The command scrmgr runs: started with its standard input, output and
// error on pipes of ours and a side channel (a socket whose descriptor
// number is passed in DISPMOD_SCREEN_FD) on which our own programs say when
// a picture is up.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace scrmgr {

// Name of the environment variable that carries the side channel's
// descriptor number to the command.
inline constexpr const char* kNoticeEnv = "DISPMOD_SCREEN_FD";

struct Child {
    pid_t pid = -1;
    int in = -1;      // we write the command's standard input here
    int out = -1;     // its standard output
    int err = -1;     // its standard error
    int notice = -1;  // the side channel
    std::string error;  // why it could not be started (empty when it runs)
};

// Starts argv[0] (searched in PATH) with the arguments. When it cannot be
// started, `pid` is -1 and `error` names the command and the reason.
Child start_child(const std::vector<std::string>& argv);

// Status scrmgr exits with for a waitpid() status: the command's own exit
// status, or 128 + the signal that killed it.
int exit_status(int wait_status);

// True when the command (or a process started by it) is blocked reading the
// standard input we gave it, with nothing left unread there: it waits for a
// line nobody asked for in a record. Linux only (reads /proc); false
// wherever that cannot be told.
bool waits_for_line(const Child& c);

}  // namespace scrmgr
