// STUB: placeholder until the HF model is built; reports "no result".
#include "thermo/cloudstate.h"
namespace thermo {
void HFTHRM(ThermoContext&, CloudState&) {}
}  // namespace thermo
