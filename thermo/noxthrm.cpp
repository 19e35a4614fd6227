// STUB: placeholder until the NOX model is built; reports "no result".
#include "thermo/cloudstate.h"
namespace thermo {
void NOXTHRM(ThermoContext&, CloudState&) {}
}  // namespace thermo
