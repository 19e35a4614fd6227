// The main program of dispmod: the order of a run, from the screen set-up to
// the rerun batch file, with the re-entry loop of the end-of-run dialogue.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "model/grid.h"
#include "model/input.h"
#include "plot/plotfile.h"
#include "run/screen.h"
#include "run/state.h"

namespace run {

// Exit status of a run whose input deck could not be used (unreadable, or a
// case that cannot be computed); every normal end exits with 0.
inline constexpr int kDeckFailureStatus = 1;

// The note RUN.OUT holds when the program starts work.
inline constexpr std::string_view kRunOutNote = "DOS output file, erased by dispersion module of ZEPH";

// Largest distance (m) from the source that a footprint reaches along one
// axis. Mode 2 (plume edges): max |q(i)|. Any other mode (puff centre line):
// max r(i) + |q(i)|, r being the half width. Rows 1..n; with n below 2 only
// the first row counts, and at most the 100 rows of the arrays are read.
double footprint_extent(std::int32_t mode, std::int32_t n, const std::array<double, model::kPoints>& q,
                        const std::array<double, model::kPoints>& r);

// The plot record of a pass: the case (chemical, release kind, amount,
// contour kind, wind speed), the footprint laid on the ground and its hazard
// summary, the level contoured and the footprint's extents.
plot::PlotData plot_data(const model::ModelInput& in, const model::FootprintArrays& fp,
                         const model::HazardSummary& summary, double plot_level, double extent_x,
                         double extent_y);

// What the deck's release mode asks of CD.OUT.
enum class CdGridStep { None, Read, Write };

// Folds deck modes 3..6 back to 1/2: above 4 subtracts 4 and sets
// cd_grid_write (CD.OUT written after the dispersion), 3 and 4 subtract 2
// (CD.OUT read first). rs.release_mode is changed in place.
CdGridStep fold_release_mode(RunState& rs);

// Why a deck that was read cannot be computed, as a message line text and a
// longer explanation for standard error; both empty when it can. Checked: the
// release mode (1..6) and that a dose option selects a contoured profile.
struct DeckProblem {
    std::string message;  // for the screen manager's message line
    std::string detail;   // for standard error
};
DeckProblem check_deck(const RunState& rs);
// Deck values the model cannot work with because it divides by them or takes
// their logarithm or power: the wind speed, the ambient pressure and
// temperature, the roughness length, the averaging time and the initial
// radius must be above 0 (otherwise the report and the plot fill with
// infinities); so must the level of concern the contour is drawn at
// (`level_of_concern`: the deck's, or the chemical's default when the deck
// gives 0.0), and, for a dose contour, the dose of concern. The released
// amount (kg) or rate (kg/s) must be above 0 too: a negative one gives
// negative concentrations, a zero one an empty footprint passed off as a
// result.
DeckProblem check_deck_values(const RunState& rs, const SourceRecord& src, double level_of_concern);

// Values the model accepts but that lie outside the range its correlations
// were fitted for: a wind speed below 1 m/s, an ambient temperature outside
// 230-320 K, an ambient pressure outside 50-110 kPa. One line per value
// (naming the record and columns) for standard error; the run goes on.
std::vector<std::string> deck_range_warnings(const RunState& rs, const SourceRecord& src);
// The environment variable naming the model options of a run (option words
// separated by blanks or commas: "passive-wind", "dense-vertical"; see
// model::ModelSwitches). Unset or empty: no option, every output as before.
// A word that names no option is a usage error: io::FileError naming the
// variable, before anything is shown or written.
inline constexpr const char* kOptionsVariable = "DISPMOD_OPTIONS";
model::ModelSwitches options_from_environment();

// One whole run of dispmod on the current folder. Returns the exit status:
// 0 for every normal end, kDeckFailureStatus when the deck could not be used.
// File errors (io::FileError), a value that is not finite
// (io::NonFiniteError) and the graphics-mode failure
// (plot::GraphicsModeError) propagate to the caller.
int run_dispmod(Console& con);

// run_dispmod with the program's stops: a file error prints its message
// (naming the file and what failed) on `err` and gives io::kFileErrorStatus;
// a value that is not finite prints its message (quantity, row, likely
// cause) and gives io::kNonFiniteStatus; the graphics-mode failure prints "ERROR: cannot set graphics mode" and
// gives plot::kGraphicsErrorStatus.
int dispmod_main(Console& con, std::ostream& err);

}  // namespace run
