// Sweeps: many cases through the model library, in parallel threads, one CSV
// row per case.
//
//   zeph sweep SWEEP.toml [--jobs N] [--shard K/N] [--resume] [--force]
//                         [--output FILE] [--limit N]
//
// SWEEP.toml: [case] sets every case's values with the keys of a case file
// ("release.amount_kg", "weather.stability" ...: `case_keys()`, as sections
// [case.release] or dotted keys), [vary] lists values of those keys whose
// product makes the cases (the last key varies fastest), or
// `cases = "FILE.csv"` names a CSV whose header row holds keys and whose rows
// are the cases (on top of [case]); [zones] asks for threat
// zones (set = "default" | "AEGL" | "ERPG" | "PAC" | "custom", duration,
// levels_ppm, grid_per_zone). `data` names a data folder (default: as the
// programs find it).
//
// Each finished case is one row written whole and flushed at once, so an
// interrupted sweep keeps every finished row; --resume skips the cases whose
// rows are already in the output. A case that is refused or fails is a row
// with its error; the sweep goes on, and the exit status is 1 when any case
// failed (0 when none did, 2 for a file or usage error).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dispmod/dispmod.h"

namespace sweep {

// The command: argv[0] is its name (not read), argv[1..argc-1] its
// arguments as above. Messages on stderr start with "zeph sweep: "; the
// return value is the exit status.
int sweep_command(int argc, char** argv);

// One key a sweep file or a cases CSV may set: its name, unit and meaning.
struct KeyInfo {
    const char* name;
    const char* unit;
    const char* meaning;
};
const std::vector<KeyInfo>& case_keys();

// Sets key `name` of `c` from its text. Returns an error text ("" when set).
std::string set_key(dispmod::Case& c, const std::string& name, const std::string& value);

// The value of key `name` of `c` as the CSV shows it.
std::string get_key(const dispmod::Case& c, const std::string& name);

// Usage or file error of the command, with its message.
struct SweepError {
    std::string message;
};

// A parsed sweep: the cases in order (index 0..), the zone options, where the
// data are.
struct Plan {
    std::vector<dispmod::Case> cases;
    // Per case: why its values cannot make a case (a cases-CSV field that
    // does not read), "" when they can; such a case is an error row.
    std::vector<std::string> case_errors;
    std::vector<std::string> varied;  // keys that differ between cases, in column order
    dispmod::Options options;
    std::optional<std::filesystem::path> data_folder;
    // Derived values: friction velocity and release temperature left to the
    // sweep (see case_keys) are filled per case when the case does not give them.
    bool derive_friction_velocity = true;
    bool boiling_release_temperature = false;
};

// Reads SWEEP.toml (and the cases CSV it names). Throws SweepError naming the
// file, the line and the key.
Plan read_plan(const std::filesystem::path& toml_file);

// The part [first, last) of `count` cases that shard K of N (1-based) runs:
// N nearly equal consecutive blocks.
std::pair<std::size_t, std::size_t> shard_range(std::size_t count, int k, int n);

// The CSV header and the row of one case (without the line end).
std::string csv_header(const Plan& plan);
std::string csv_row(const Plan& plan, std::size_t index, const dispmod::Case& c, const dispmod::Result& r);

// Quotes a CSV field when it holds a comma, a quote or a line end.
std::string csv_field(const std::string& s);

}  // namespace sweep
