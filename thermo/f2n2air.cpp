// STUB: placeholder until the fluorine model is built; reports "no result".
#include "thermo/cloudstate.h"
namespace thermo {
void F2N2AIR(ThermoContext&, CloudState&) {}
}  // namespace thermo
