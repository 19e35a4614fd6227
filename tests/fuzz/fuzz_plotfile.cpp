// Target: the plot data file reader of plotview, the reduced copy and the
// renderer on what was read.
#include <memory>

#include "io/finite.h"
#include "io/records.h"
#include "plot/dsplt.h"
#include "plot/graphics.h"
#include "run/plotfile.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::enter_case_folder();
    fuzz::put("TSTDSPLT.DAT", std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        const run::PlotData d = run::read_plot_file("TSTDSPLT.DAT");
        run::write_plot_copy(d);
        if (d.plume_flag == 0 || d.plume_flag == 1) {
            const bool puff = d.plume_flag == 0;
            const model::FootprintArrays& fp = d.fp;
            plot::PlotExtras extras;
            extras.chem_name = "FUZZ";
            extras.max_hazard_distance = d.max_hazard_distance;
            auto g = std::make_unique<plot::Graphics>();
            plot::render_plot(*g, d.chem_code, d.plume_flag, d.amount, d.plot_level, d.contour_kind, d.wind_speed,
                              puff ? fp.centre_x : fp.left_x, d.extent_x, puff ? fp.centre_y : fp.left_y,
                              d.extent_y, puff ? fp.centre_x : fp.right_x, puff ? fp.centre_y : fp.right_y,
                              fp.half_width, fp.row_time, d.n, extras);
        }
    } catch (const io::FileError&) {
    } catch (const plot::GraphicsModeError&) {
    }
    return 0;
}
