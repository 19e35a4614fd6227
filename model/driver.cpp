// STUB: placeholder until the dispersion driver is built.
#include "model/driver.h"
namespace model {
void disperse(thermo::ThermoContext&, const run::RunState&, run::SourceRecord&, TrackGrid&, std::int32_t) {}
}  // namespace model
