// The rerun batch file RERUN.BAT, run by our own small interpreter.
//
// It knows the commands dispmod writes there, and no others: ECHO text,
// ECHO OFF / ECHO ON, IF NOT EXIST name GOTO label, GOTO label, :label,
// COPY a b, ERASE name, CLS, PAUSE, ZEPH and ZEPH CLEAN, each optionally
// with its output redirected by "> name". Command words and file names are
// case-blind, as on DOS. Every name must be a plain DOS name (up to eight
// characters, optionally a dot and up to three) in the case folder: a path,
// a drive, a device name (CON, NUL, PRN, AUX, COMn, LPTn, CLOCK$), a
// wildcard, or a link is refused, as is any line it does not know. The
// whole file is checked before any line runs: a refused file runs nothing.
// Nothing is ever passed to a shell.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace front {

// What the batch file asks of the front end, and what it did.
struct BatchHost {
    std::function<void()> pause;        // PAUSE: wait for the user (may do nothing)
    std::function<void()> zeph_clean;   // ZEPH CLEAN
    std::ostream* out = nullptr;        // ECHO text not redirected
};

struct BatchOutcome {
    bool ok = true;
    std::string error;                                     // "RERUN.BAT line 3: ...", when !ok
    bool zeph = false;                                     // a ZEPH line ran: another case
    bool zeph_clean = false;                               // a ZEPH CLEAN line ran
    std::vector<std::pair<std::string, std::string>> copies;  // (source, target) of each COPY made
    std::vector<std::string> erased;                       // names erased
};

// Bound on the lines one batch run executes: a GOTO loop ends there with an
// error instead of running for ever.
inline constexpr int kBatchLineBound = 10000;

// True when `name` is a plain DOS file name (no path, drive, wildcard or
// device name).
bool plain_dos_name(std::string_view name, std::string* why = nullptr);

// Runs the batch text `text` (named `display` in messages) in `folder`.
BatchOutcome run_batch(const std::filesystem::path& folder, std::string_view text, BatchHost& host,
                       const std::string& display = "RERUN.BAT");

}  // namespace front
