// The record of one hazard plot, and its files: the plot data file
// TSTDSPLT.DAT (written by dispmod, read by plotview) and the viewer's
// reduced copy TSTDSPLT.cop. The renderer (plot/dsplt.h) draws this record.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace plot {

// Footprint rows a plot holds.
inline constexpr int kPlotRows = 100;

using Row = std::array<double, kPlotRows>;

// Significant digits of the REAL values of the plot data file TSTDSPLT.DAT:
// the precision of a 32-bit REAL, so that a value such as a source mass of
// 99999.99 kg reads back unchanged and is labelled the same way by plotview.
inline constexpr int kPlotFileDigits = 7;

// The kind of release a plot shows; stored in the plot data file as its
// "plume flag" integer (0 puff, 1 plume). A file may hold another value: the
// record keeps it, and such a plot has neither a puff nor a plume to draw.
enum class ReleaseKind : std::int32_t { Puff = 0, Plume = 1 };

// Footprint rows 1..n (index i - 1), metres east (x) and north (y) of the
// source, seconds since the release.
struct PlotFootprint {
    Row left_x{}, left_y{}, right_x{}, right_y{};  // plume edges
    Row centre_x{}, centre_y{};                    // centre line (puff centres)
    Row half_width{};                              // m
    Row row_time{};                                // s
};

struct PlotData {
    std::string chem_code = "   ";
    std::int32_t n = 0;             // footprint rows, 0..kPlotRows
    std::int32_t contour_kind = 0;  // 0 concentration, 1 dose
    ReleaseKind release = ReleaseKind::Puff;
    double amount = 0.0;            // kg (puff) or kg/s (plume)
    double extent_x = 0.0, extent_y = 0.0;  // m: greatest distance of the footprint from the source along x, y
    double plot_level = 0.0;        // ppm or ppm s
    double wind_speed = 0.0;        // m/s
    double hazard_area = 0.0;       // m2
    double max_hazard_distance = 0.0;  // m
    PlotFootprint fp;
};

// Throws io::NonFiniteError (io/finite.h) naming the value and the footprint
// row when a value of the plot is not a finite number.
void check_plot_finite(const PlotData& d);
// Writes TSTDSPLT.DAT in the current folder (after check_plot_finite).
void write_plot_file(const PlotData& d);
// Reads a plot data file; missing, short or bad: io::FileError.
PlotData read_plot_file(const std::filesystem::path& path);
// Writes TSTDSPLT.cop in the current folder (rows by release kind).
void write_plot_copy(const PlotData& d);

}  // namespace plot
