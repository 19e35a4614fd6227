// Atmospheres the model cannot follow, refused before it runs.
#pragma once

#include "run/dispmod.h"
#include "run/state.h"

namespace run {

// Reference height of the deck's wind speed, m (the wind speed is given at
// 10 m; the wind profile divides by ln(10 / z0)).
inline constexpr double kWindReferenceHeight = 10.0;

// Total pressure the hydrogen fluoride model works at, Pa (760 mmHg).
inline constexpr double kHfModelPressure = 101325.0;

// Why the deck's atmosphere is impossible, or an empty problem when it is
// not: the relative humidity outside 0..100 %, a water vapour pressure
// (humidity x saturation pressure at the ambient temperature, the generic
// model's correlation) at or above the ambient pressure (for hydrogen
// fluoride also at or above the 760 mmHg its model works at), a friction
// velocity not above 0, a roughness length not below the wind's reference
// height. Each message names the record and columns of the fields.
DeckProblem check_atmosphere(const RunState& rs, const SourceRecord& src);

}  // namespace run
