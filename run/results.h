// Result files: the report XXSAVEXX.OUT (appended) and the grid dump CD.OUT.
#pragma once

#include <cstdint>

#include "model/grid.h"
#include "run/state.h"

namespace run {

// Appends one report block to XXSAVEXX.OUT in the current folder (created as
// xxsavexx.out when missing). release_mode 2 selects the plume table and
// layout, any other value the puff table and layout.
void write_results_report(const RunState& rs, const model::TrackGrid& grid,
                          const model::FootprintTable& puff, const model::FootprintTable& plume,
                          std::int32_t release_mode);

// Writes rows 1..N of the grid to CD.OUT (40 values of 1X,E10.3 per line).
void write_cd_grid(const model::TrackGrid& grid);
// Stores `level` as the grid's level of concern and reads CD.OUT (at most 100
// lines); N = the number of lines read completely. Missing: io::FileError.
void read_cd_grid(model::TrackGrid& grid, double level);

}  // namespace run
