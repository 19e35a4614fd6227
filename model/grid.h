// Shared records of the dispersion model: the track grid (cloud history),
// the footprint tables and hazard summary of the contour extraction, the
// footprint arrays of the wind step and the wind-direction table.
#pragma once

#include <array>
#include <cstdint>

namespace model {

inline constexpr int kRows = 100;     // rows of the track grid (row 1 = header)
inline constexpr int kCols = 40;      // REAL columns per row
inline constexpr int kPoints = 100;   // points of a footprint table / footprint arrays
inline constexpr int kWindValues = 1500;  // wind directions of WINDIR.DAT
inline constexpr int kOffsets = 16;   // crosswind offsets of a profile

// Columns of the track grid (1-based), rows 2..N.
inline constexpr int kColTime = 1;          // time since release, s
inline constexpr int kColDistance = 2;      // distance from the source, m
inline constexpr int kColSpeed = 3;         // cloud speed, m/s
inline constexpr int kColPeak = 4;          // peak concentration (kg/m3 while integrating, ppm after)
inline constexpr int kColRadius = 5;        // radius (puff) or half-width (plume), m
inline constexpr int kColHeight = 6;        // cloud height, m
inline constexpr int kColPeakDose = 7;      // peak dose, ppm s
inline constexpr int kColTopHat = 8;        // top-hat concentration
inline constexpr int kColConcProfile = 9;   // first of the 16 crosswind concentrations (9..24)
inline constexpr int kColDoseProfile = 25;  // first of the 16 crosswind doses (25..40)
// Columns of row 1, the header. Columns 9..24 and 25..40 of row 1 hold the
// crosswind offsets of the two profiles.
inline constexpr int kHdrFlag = 1;           // -1.0 once a dispersion ran
inline constexpr int kHdrRowCount = 2;       // N
inline constexpr int kHdrTransitionRow = 3;  // last dense-phase row
inline constexpr int kHdrReleaseMode = 4;    // 1.0 puff, 2.0 plume
static_assert(kColDoseProfile == kColConcProfile + kOffsets && kColDoseProfile + kOffsets - 1 == kCols);

// The track grid: 100 rows by 40 columns, stored column by column (the
// layout CD.OUT holds). Indices are 1-based: at(i, j) is row i, column j.
//
// Row 1 is a header: col 1 = -1.0, col 2 = N, col 3 = transition row,
// col 4 = 1.0 puff / 2.0 plume, cols 9..24 and 25..40 the crosswind offsets.
// Rows 2..N: 1 time (s), 2 distance (m), 3 speed (m/s), 4 peak concentration
// (kg/m3 while integrating, ppm after), 5 radius / half-width (m), 6 height
// (m), 7 peak dose (ppm s), 8 top-hat concentration, 9..24 crosswind
// concentrations, 25..40 crosswind doses.
struct TrackGrid {
    std::int32_t n = 0;          // row count N (last filled row)
    double level = 0.0;          // level of concern, ppm
    std::array<double, kRows * kCols> g{};
    // Cloud temperature recorded for each row (K; index = row, 0..100), read by
    // the ppm conversion. Passive rows hold the ambient temperature.
    std::array<double, kRows + 1> row_temp{};

    double& at(int i, int j) { return g[static_cast<std::size_t>((j - 1) * kRows + (i - 1))]; }
    double at(int i, int j) const { return g[static_cast<std::size_t>((j - 1) * kRows + (i - 1))]; }
};

// Footprint table of the contour extraction (one for the puff, one for the
// plume). Point 1 is the source row; the last point ends the hazard zone.
struct FootprintTable {
    std::int32_t count = 0;
    double level = 0.0;  // ppm (concentration contour) or ppm s (dose contour)
    std::array<double, kPoints> distance{};    // m
    std::array<double, kPoints> half_width{};  // m (puff: contour half width; plume: width)
    std::array<double, kPoints> time{};        // s since release
};

struct HazardSummary {
    double hazard_area = 0.0;          // m2
    double max_hazard_distance = 0.0;  // m
    double max_hazard_width = 0.0;     // m, full width
};

// Footprint laid on the ground by the wind meander or the wind adjustment.
// x points east, y north; row i is the i-th time of the dispersion results.
struct FootprintArrays {
    std::array<double, kPoints> left_x{}, left_y{}, right_x{}, right_y{};
    std::array<double, kPoints> centre_x{}, centre_y{}, half_width{}, row_time{};
    std::int32_t footprint_rows = 0;
    double truncation_flag = 0.0;  // 1.0 when the wind adjustment dropped rows after the cut-off
};

// Wind directions (WINDIR.DAT); stored angle = 270 - direction (degrees).
struct WindTable {
    std::array<double, kWindValues> angle{};
    double t0 = 0.0;   // clock hours of the first value
    double dt = 0.0;   // minutes between values
    std::int32_t m = 0;       // directions held
    std::int32_t loaded = 0;  // 1 once the meander has read the table in its current call
};

}  // namespace model
