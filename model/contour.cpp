// STUB: placeholder until the contour extraction is built.
#include "model/contour.h"
namespace model {
void contour_run(const run::RunState&, const TrackGrid&, std::int32_t, double, FootprintTable&,
                 FootprintTable&, HazardSummary&) {}
}  // namespace model
