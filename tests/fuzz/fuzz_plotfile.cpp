// Target: the plot data file reader of plotview, the reduced copy and the
// renderer on what was read.
#include <memory>

#include "io/finite.h"
#include "io/records.h"
#include "plot/dsplt.h"
#include "plot/graphics.h"
#include "plot/plotfile.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::enter_case_folder();
    fuzz::put("TSTDSPLT.DAT", std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        const plot::PlotData d = plot::read_plot_file("TSTDSPLT.DAT");
        plot::write_plot_copy(d);
        if (d.release == plot::ReleaseKind::Plume || d.release == plot::ReleaseKind::Puff) {
            plot::PlotExtras extras;
            extras.chem_name = "FUZZ";
            extras.max_hazard_distance = d.max_hazard_distance;
            auto g = std::make_unique<plot::Graphics>();
            plot::render_plot(*g, d, extras);
        }
    } catch (const io::FileError&) {
    } catch (const plot::GraphicsModeError&) {
    }
    return 0;
}
