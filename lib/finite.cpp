// Finite results before anything is written. See finite.h.
#include "lib/finite.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "io/finite.h"

namespace dispmod::engine {

namespace {

constexpr std::string_view kGridWhere = "cloud history";
constexpr std::string_view kFootprintWhere = "hazard footprint";

std::string grid_column_name(int col) {
    switch (col) {
    case 1: return "time since release (s, column 1)";
    case 2: return "distance from the source (m, column 2)";
    case 3: return "cloud speed (m/s, column 3)";
    case 4: return "peak concentration (column 4)";
    case 7: return "peak dose (column 7)";
    default: return "column " + std::to_string(col);
    }
}

int rows_of(std::int32_t n, int cap) { return std::clamp<int>(n, 0, cap); }

}  // namespace

void check_grid_finite(const model::TrackGrid& grid) {
    const int n = rows_of(grid.n, model::kRows);
    for (int i = 1; i <= n; ++i)
        for (int k = 1; k <= model::kCols; ++k)
            // The column's name is made only for the message.
            if (!std::isfinite(grid.at(i, k)))
                io::require_finite(grid.at(i, k), kGridWhere, grid_column_name(k), i, io::kModelCause);
}

void check_report_finite(const model::TrackGrid& grid, const model::FootprintTable& table) {
    io::require_finite(table.level, kFootprintWhere, "contour level", 0, io::kModelCause);
    const int n = rows_of(table.count, model::kPoints);
    for (int i = 1; i <= n; ++i) {
        const auto u = static_cast<std::size_t>(i - 1);
        io::require_finite(table.time[u], kFootprintWhere, "time since release (s)", i, io::kModelCause);
        io::require_finite(table.distance[u], kFootprintWhere, "distance from the source (m)", i, io::kModelCause);
        io::require_finite(table.half_width[u], kFootprintWhere, "contour width (m)", i, io::kModelCause);
        if (i + 1 <= model::kRows)
            for (int col : {3, 4, 7})
                if (!std::isfinite(grid.at(i + 1, col)))
                    io::require_finite(grid.at(i + 1, col), kGridWhere, grid_column_name(col), i + 1, io::kModelCause);
    }
}

void check_footprint_finite(const model::FootprintArrays& fp, const model::HazardSummary& summary) {
    io::require_finite(summary.hazard_area, kFootprintWhere, "hazard area (m2)", 0, io::kModelCause);
    io::require_finite(summary.max_hazard_distance, kFootprintWhere, "greatest hazard distance (m)", 0,
                       io::kModelCause);
    const int n = rows_of(fp.footprint_rows, model::kPoints);
    struct Column {
        const std::array<double, model::kPoints>* v;
        const char* name;
    };
    const Column cols[] = {{&fp.left_x, "left edge x (m)"},   {&fp.left_y, "left edge y (m)"},
                           {&fp.right_x, "right edge x (m)"}, {&fp.right_y, "right edge y (m)"},
                           {&fp.centre_x, "centre x (m)"},    {&fp.centre_y, "centre y (m)"},
                           {&fp.half_width, "half width (m)"}, {&fp.row_time, "time (s)"}};
    for (int i = 1; i <= std::max(n, 1); ++i)
        for (const Column& c : cols)
            io::require_finite((*c.v)[static_cast<std::size_t>(i - 1)], kFootprintWhere, c.name, i, io::kModelCause);
}

}  // namespace dispmod::engine
