// The hazard plot renderer.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>

#include "model/grid.h"

namespace plot {

using Row = std::array<double, model::kPoints>;

// Thrown when no graphics mode can be set; each program prints its own text
// ("ERROR: cannot set graphics mode" in dispmod, "Error: cannot set graphics
// mode" in plotview) and ends with kGraphicsErrorStatus.
struct GraphicsModeError : std::runtime_error {
    GraphicsModeError() : std::runtime_error("cannot set graphics mode") {}
};
inline constexpr int kGraphicsErrorStatus = 3;

// Values the renderer reads besides its fifteen arguments.
struct PlotExtras {
    std::string chem_name;             // display name, first 20 characters printed
    double max_hazard_distance = 0.0;  // m
    double truncation_flag = 0.0;      // 1.0 when the wind adjustment cut rows
    std::istream* keyboard = nullptr;  // where the Enter wait reads one line
};

// Draws the plot, saves the screen as TSTDSPLT.PNG in the current folder,
// waits for one line from the keyboard (going on at once when it has ended)
// and returns. Throws GraphicsModeError, io::FileError (PROGNAME.INC missing).
void dsplt(const std::string& chem_code, std::int32_t plume_flag, double amount, double plot_level,
           std::int32_t contour_kind, double wind_speed, const Row& x1, double extent_x,
           const Row& y1, double extent_y, const Row& x2, const Row& y2, const Row& half_width,
           const Row& row_time, std::int32_t n, const PlotExtras& extras);

}  // namespace plot
