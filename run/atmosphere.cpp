// Impossible atmospheres. See atmosphere.h.
#include "run/atmosphere.h"

#include <string>

#include "io/records.h"
#include "run/deckfields.h"
#include "thermo/mixthrm.h"

namespace run {

namespace {

// A value as typed in a message: the free real form without its blanks.
std::string shown(double v) {
    const std::string s = io::free_real(v);
    // The text needs at least one non-blank character: with none, the search gives npos and substr
    // throws.
    return s.substr(s.find_first_not_of(' '));
}

std::string at(deck::Field f) { return "DISP.INP " + deck::where(f); }

}  // namespace

// The checks run in deck order, records 4, 6 and 8, and the first failure returns, so a deck with
// several faults reports one at a time.
DeckProblem check_atmosphere(const RunState& rs, const SourceRecord& src) {
    const double rh = rs.weather[9];
    // Written as a negated range so that a NaN humidity, which fails every comparison, is refused
    // too.
    if (!(rh >= 0.0 && rh <= 100.0)) {
        return {"DISP.INP RECORD 4: HUMIDITY MUST BE 0 TO 100 %",
                at(deck::Field::RelativeHumidity) + ": the relative humidity is " + shown(rh) +
                    " %; it must lie between 0 and 100 % (more water vapour than saturated air can hold "
                    "is not an atmosphere). The case is not run."};
    }
    const bool hf = rs.chem_code.substr(0, 3) == "HFX";
    const double p = rs.ambient_pressure;
    // Total pressure the water vapour must stay below: the deck's, and for
    // hydrogen fluoride also its model's own.
    const double p_limit = hf && kHfModelPressure < p ? kHfModelPressure : p;
    // Zero humidity gives no vapour pressure to compare, and the saturation correlation is called
    // only for a temperature above 0 K.
    if (rh > 0.0 && src.ta > 0.0) {
        const double p_w = rh / 100.0 * thermo::water_saturation_pressure(src.ta);
        // Equality is refused as well, since it leaves no pressure for dry air. For HFX at 102000
        // Pa ambient the limit is 101325; at 100000 Pa it stays 100000, and the message then says
        // "ambient".
        if (!(p_w < p_limit)) {
            return {"DISP.INP RECORD 4: WATER VAPOUR ABOVE AIR PRESSURE",
                    at(deck::Field::AirTemp) + " and " + deck::columns_text(deck::field_spec(deck::Field::RelativeHumidity)) +
                        ", " + deck::where(deck::Field::AmbientPressure) + ": at " + shown(src.ta) + " K and " +
                        shown(rh) + " % humidity the water vapour pressure is " + shown(p_w) +
                        " Pa, not below the " + (p_limit < p ? "hydrogen fluoride model's " : "ambient ") +
                        "pressure of " + shown(p_limit) +
                        " Pa, so the air would hold no dry air. The case is not run."};
        }
    }
    const double ustar = rs.wind[1];
    // The negation also catches NaN.
    if (!(ustar > 0.0)) {
        return {"DISP.INP RECORD 6: FRICTION VELOCITY MUST EXCEED 0",
                at(deck::Field::FrictionVelocity) + ": the friction velocity is " + shown(ustar) +
                    " m/s; it must be above 0 (the turbulence that dilutes the cloud scales with it). "
                    "The case is not run."};
    }
    const double z0 = rs.terrain[0];
    // At z0 = 10 the divisor ln(10 / z0) is 0, so the limit itself is refused.
    if (!(z0 < kWindReferenceHeight)) {
        return {"DISP.INP RECORD 8: ROUGHNESS MUST BE BELOW 10 M",
                at(deck::Field::Roughness) + ": the roughness length is " + shown(z0) +
                    " m; it must be below the 10 m height of the wind speed (the wind profile is "
                    "ln(z / z0) / ln(10 / z0)). The case is not run."};
    }
    return {};
}

}  // namespace run
