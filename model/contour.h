// Hazard contour extraction: footprint tables and hazard summary.
#pragma once

#include <array>
#include <cstdint>

#include "model/grid.h"
#include "run/state.h"

namespace model {

// x at which the values c(1..n) fall to `level` (arrays 0-based here).
double XCROSS(const double* x, const double* c, int n, double level);
// x at which a Gaussian through (x1, c1) and (x2, c2) has the value `level`.
double GAUSSX(double x1, double x2, double c1, double c2, double level);

// Fills `table` (distance, half-width, time, count) at `level` from the grid.
void contour_extraction(const std::array<std::int32_t, 4>& options, const TrackGrid& grid,
                        double level, FootprintTable& table);

// Hazard summary of a table; mode_flag 1 puff, 2 plume.
void hazard_summary(std::int32_t mode_flag, const FootprintTable& table, HazardSummary& summary);

// The contour run: chooses the table and the level, extracts, summarises.
void contour_run(const run::RunState& rs, const TrackGrid& grid, std::int32_t release_mode,
                 double new_limit, FootprintTable& puff, FootprintTable& plume, HazardSummary& summary);

}  // namespace model
