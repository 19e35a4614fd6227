// STUB: placeholder until the dose accumulation is built.
#include "model/dose.h"
namespace model {
void accumulate_dose(const std::array<std::int32_t, 4>&, TrackGrid&) {}
}  // namespace model
