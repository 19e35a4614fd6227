// STUB: placeholder until the report writer is built.
#include "run/results.h"
namespace run {
void write_results_report(const RunState&, const model::TrackGrid&, const model::FootprintTable&,
                          const model::FootprintTable&, std::int32_t) {}
}  // namespace run
