// Plot data file TSTDSPLT.DAT and the viewer's copy TSTDSPLT.cop.
//
// Layout (free-format records start with one blank and may run over several
// 80-column lines):
//   record 1      A3: chemical code
//   record 2      free: n, contour kind, plume flag (INTEGER); amount,
//                 extent x, extent y, plot level, wind speed, hazard area,
//                 greatest hazard distance (REAL)
//   records 3..   free, one per footprint row i = 1..n:
//                 TSTDSPLT.DAT: left x, left y, right x, right y, centre x,
//                               centre y, half width, time
//                 TSTDSPLT.cop: plume flag 1: left x, left y, right x,
//                               right y, time; flag 0: centre x, centre y,
//                               right x, right y, half width, time; other
//                               flags: no row records
#include "run/plotfile.h"

#include <vector>

#include "io/records.h"
#include "run/finite.h"
#include "plot/dsplt.h"

namespace run {

namespace {

const char* const kPlotName = "TSTDSPLT.DAT";
const char* const kCopyName = "TSTDSPLT.cop";

// A REAL value of the plot files, written to plot::kPlotFileDigits digits.
io::FreeItem real(double v) { return io::FreeItem(v, plot::kPlotFileDigits); }

void write_head(io::TextOut& f, const PlotData& d) {
    io::write_line(f, io::fmt_A(d.chem_code, 3));
    io::write_free(f, {d.n, d.contour_kind, d.plume_flag, real(d.amount), real(d.extent_x), real(d.extent_y),
                       real(d.plot_level), real(d.wind_speed), real(d.hazard_area), real(d.max_hazard_distance)});
}

int row_count(const PlotData& d) { return d.n < 0 ? 0 : (d.n > model::kPoints ? model::kPoints : d.n); }

}  // namespace

void write_plot_file(const PlotData& d) {
    check_plot_finite(d);  // no row of a state that is not finite
    io::TextOut f;
    io::open_out(f, io::case_output_path(kPlotName), kPlotName);
    write_head(f, d);
    const model::FootprintArrays& a = d.fp;
    for (std::size_t u = 0; u < static_cast<std::size_t>(row_count(d)); ++u)
        io::write_free(f, {real(a.left_x[u]), real(a.left_y[u]), real(a.right_x[u]), real(a.right_y[u]),
                           real(a.centre_x[u]), real(a.centre_y[u]), real(a.half_width[u]), real(a.row_time[u])});
    io::close_out(f);
}

PlotData read_plot_file(const std::filesystem::path& path) {
    io::TextIn f;
    io::open_in(f, path);
    PlotData d;
    d.chem_code = io::get_A(io::require_line(f), 1, 3);

    io::start_free_record(f);
    d.n = io::next_int(f);
    d.contour_kind = io::next_int(f);
    d.plume_flag = io::next_int(f);
    d.amount = io::next_real(f);
    d.extent_x = io::next_real(f);
    d.extent_y = io::next_real(f);
    d.plot_level = io::next_real(f);
    d.wind_speed = io::next_real(f);
    d.hazard_area = io::next_real(f);
    d.max_hazard_distance = io::next_real(f);
    if (d.n < 0 || d.n > model::kPoints)
        io::file_error(f.name, "bad record 2: " + std::to_string(d.n) + " footprint rows (0 to " +
                                   std::to_string(model::kPoints) + " expected)");

    model::FootprintArrays& a = d.fp;
    for (std::size_t u = 0; u < static_cast<std::size_t>(d.n); ++u) {
        io::start_free_record(f);
        a.left_x[u] = io::next_real(f);
        a.left_y[u] = io::next_real(f);
        a.right_x[u] = io::next_real(f);
        a.right_y[u] = io::next_real(f);
        a.centre_x[u] = io::next_real(f);
        a.centre_y[u] = io::next_real(f);
        a.half_width[u] = io::next_real(f);
        a.row_time[u] = io::next_real(f);
    }
    a.footprint_rows = d.n;
    return d;
}

void write_plot_copy(const PlotData& d) {
    io::TextOut f;
    io::open_out(f, io::case_output_path(kCopyName), kCopyName);
    write_head(f, d);
    const model::FootprintArrays& a = d.fp;
    for (std::size_t u = 0; u < static_cast<std::size_t>(row_count(d)); ++u) {
        if (d.plume_flag == 1)
            io::write_free(f, {real(a.left_x[u]), real(a.left_y[u]), real(a.right_x[u]), real(a.right_y[u]),
                               real(a.row_time[u])});
        else if (d.plume_flag == 0)
            io::write_free(f, {real(a.centre_x[u]), real(a.centre_y[u]), real(a.right_x[u]), real(a.right_y[u]),
                               real(a.half_width[u]), real(a.row_time[u])});
    }
    io::close_out(f);
}

}  // namespace run
