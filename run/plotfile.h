// Plot data file TSTDSPLT.DAT (written by dispmod, read by plotview) and the
// viewer's reduced copy TSTDSPLT.cop.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "model/grid.h"

namespace run {

struct PlotData {
    std::string chem_code = "   ";
    std::int32_t n = 0;             // footprint rows written and read (the writers use n, not fp.footprint_rows)
    std::int32_t contour_kind = 0;  // 0 concentration, 1 dose
    std::int32_t plume_flag = 0;    // 0 puff, 1 plume
    double amount = 0.0;            // kg or kg/s
    double extent_x = 0.0, extent_y = 0.0;  // m
    double plot_level = 0.0;        // ppm or ppm s
    double wind_speed = 0.0;        // m/s
    double hazard_area = 0.0;       // m2
    double max_hazard_distance = 0.0;  // m
    model::FootprintArrays fp;      // rows 1..n
};

// Writes TSTDSPLT.DAT in the current folder.
void write_plot_file(const PlotData& d);
// Reads a plot data file; missing, short or bad: io::FileError.
PlotData read_plot_file(const std::filesystem::path& path);
// Writes TSTDSPLT.cop in the current folder (rows by plume flag).
void write_plot_copy(const PlotData& d);

}  // namespace run
