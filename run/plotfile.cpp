// STUB: placeholder until the plot data file is built.
#include "run/plotfile.h"
namespace run {
void write_plot_file(const PlotData&) {}
PlotData read_plot_file(const std::filesystem::path&) { return {}; }
void write_plot_copy(const PlotData&) {}
}  // namespace run
