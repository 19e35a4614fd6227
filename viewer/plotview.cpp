// The plot viewer. See plotview.h.
#include "viewer/plotview.h"

#include <exception>
#include <istream>
#include <memory>
#include <ostream>

#include "io/records.h"
#include "plot/dsplt.h"
#include "props/store.h"
#include "run/plotfile.h"

namespace viewer {

int run_plotview(std::istream& keyboard, std::ostream* console) {
    // 1. Property data (only the chemical's display name is used).
    auto store = std::make_unique<props::PropertyStore>();
    props::PROPIN(*store);

    // 2. The plot data file, always TSTDSPLT.DAT in the current folder.
    const auto path = io::find_case_file("TSTDSPLT.DAT");
    const run::PlotData d = run::read_plot_file(path ? *path : std::filesystem::path("TSTDSPLT.DAT"));
    plot::PlotExtras extras;
    extras.chem_name = props::CHMNAM(*store, d.chem_code);
    extras.max_hazard_distance = d.max_hazard_distance;
    extras.truncation_flag = 0.0;  // never set in the viewer
    extras.keyboard = &keyboard;
    extras.console = console;

    // 3. The reduced copy.
    run::write_plot_copy(d);

    // 4. The plot: centre line for a puff, edges for a plume, nothing otherwise.
    const model::FootprintArrays& fp = d.fp;
    if (d.plume_flag == 1) {
        plot::dsplt(d.chem_code, d.plume_flag, d.amount, d.plot_level, d.contour_kind, d.wind_speed, fp.left_x,
                    d.extent_x, fp.left_y, d.extent_y, fp.right_x, fp.right_y, fp.half_width, fp.row_time, d.n,
                    extras);
    } else if (d.plume_flag == 0) {
        plot::dsplt(d.chem_code, d.plume_flag, d.amount, d.plot_level, d.contour_kind, d.wind_speed, fp.centre_x,
                    d.extent_x, fp.centre_y, d.extent_y, fp.right_x, fp.right_y, fp.half_width, fp.row_time, d.n,
                    extras);
    }
    return kOk;
}

int plotview_main(std::istream& keyboard, std::ostream& out, std::ostream& err) {
    try {
        return run_plotview(keyboard, &out);
    } catch (const plot::GraphicsModeError&) {
        err << "Error: cannot set graphics mode" << std::endl;
        return plot::kGraphicsErrorStatus;
    } catch (const io::FileError& e) {
        err << e.what() << std::endl;
        return io::kFileErrorStatus;
    } catch (const std::exception& e) {
        err << "plotview: " << e.what() << std::endl;
        return 1;
    }
}

}  // namespace viewer
