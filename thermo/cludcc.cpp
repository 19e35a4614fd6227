// CLUDCC: the single entry point for the state of a cloud of released chemical
// mixed with moist ambient air. Clears the results ("no result") and hands the
// cloud to the model of its chemical code.
#include <string>

#include "thermo/cloudstate.h"
#include "thermo/mixthrm.h"

namespace thermo {

namespace {

// Above this many kg of air per kg of HF the cloud is so dilute that HF
// association no longer matters and the generic mixture model is used.
constexpr double kHfDiluteAirRatio = 1000.0;

}  // namespace

void clear_results(CloudState& cs) {
    cs.cloud_temp = 0.0;
    cs.cloud_density = 0.0;
    cs.cloud_volume = 0.0;
    cs.species_count = 0;
    for (int k = 0; k < kSpecies; ++k) {
        cs.vapour[k] = 0.0;
        cs.liquid[k] = 0.0;
        cs.solid[k] = 0.0;
        cs.species[k] = "   ";
    }
}

void CLUDCC(ThermoContext& ctx, CloudState& cs) {
    clear_results(cs);
    const std::string code = props::code3(cs.code);
    if (code == "AMA") {
        AMATHRM(ctx, cs);
    } else if (code == "NOX") {
        NOXTHRM(ctx, cs);
    } else if (code == "HFX") {
        // MCH = 0 has no ratio: the generic model gives the state of the air.
        if (cs.mch == 0.0 || cs.air_mass / cs.mch > kHfDiluteAirRatio) {
            MIXTHRM(ctx, cs);
        } else {
            HFTHRM(ctx, cs);
        }
    } else if (code == "FXX") {
        F2N2AIR(ctx, cs);
    } else {
        MIXTHRM(ctx, cs);
    }
}

}  // namespace thermo
