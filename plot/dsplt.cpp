// STUB: placeholder until the renderer is built.
#include "plot/dsplt.h"
namespace plot {
void dsplt(const std::string&, std::int32_t, double, double, std::int32_t, double, const Row&, double,
           const Row&, double, const Row&, const Row&, const Row&, const Row&, std::int32_t,
           const PlotExtras&) {}
}  // namespace plot
