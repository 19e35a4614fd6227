// Checks that the results of a computing pass are finite numbers before any
// of them is written (report, plot data file, CD.OUT, and any other result
// file a writer adds) or drawn. Each throws io::NonFiniteError naming the
// quantity, the row and the likely cause (io/finite.h).
#pragma once

#include "model/grid.h"

namespace dispmod::engine {

// Rows 1..n of the cloud history, all 40 columns (what CD.OUT holds).
void check_grid_finite(const model::TrackGrid& grid);
// The report's rows: the footprint table (time, distance, width) and the
// cloud speed, peak concentration and peak dose of the matching grid rows.
void check_report_finite(const model::TrackGrid& grid, const model::FootprintTable& table);
// The footprint laid on the ground and the hazard summary (plot, plot data
// file; the plot data file's writer checks its own record too,
// plot::check_plot_finite).
void check_footprint_finite(const model::FootprintArrays& fp, const model::HazardSummary& summary);

}  // namespace dispmod::engine
