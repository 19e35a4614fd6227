// The ammonia cloud model (AMATHRM, chemical code "AMA") and its built-in
// ammonia-water equilibrium chart (AMAVLE).
//
// Released ammonia mixed with humid air forms an ammonia-water solution that
// condenses as an aerosol. AMATHRM finds how much ammonia and water is liquid
// from an enthalpy balance, with the chart giving the bubble temperature, the
// saturated liquid and vapour enthalpies and the vapour composition. Dry,
// absent or too dilute air goes to the generic mixture model (MIXTHRM).
//
// Phase arrays use 3 species positions: 1 "H2O", 2 "AIR", 3 "AMA"; element 4
// is the phase mass (kg), element 5 its amount (mol). No solid phase.
#pragma once

#include <cstdint>

#include "thermo/cloudstate.h"

namespace thermo {

// Ammonia-water vapour-liquid equilibrium chart.
//   p: pressure, Pa; x: ammonia mass fraction of the liquid (0..1).
//   t: bubble temperature, K; h_liquid, h_vapour: saturated liquid and vapour
//   enthalpies, J/kg (reference: saturated liquids at 32 degF = 0); y: ammonia
//   mass fraction of the vapour (0..1); range_flag: 1 when p is outside
//   0.8..20 psia, else 0.
// Interpolates the chart tables (11 compositions 0.0..1.0 by 10 pressures
// 1..19 psia; degF, BTU/lb, percent) quadratically, first across the three
// nearest compositions, then across the three nearest pressures; outside the
// chart the same quadratics extrapolate.
void AMAVLE(double p, double x, double& t, double& h_liquid, double& h_vapour, double& y,
            std::int32_t& range_flag);

// Condensation search: bisection on the liquid share of the ammonia, at most
// this many passes (the model's own limit).
inline constexpr int kAmaCondensationPasses = 20;
// Temperature search of a cloud where nothing condenses: it grows T by 5 % a
// pass until it brackets the target, then halves its relative step on every
// pass until T moves by less than 0.1 K. The all-vapour enthalpy rises with T
// without limit, so every finite target is bracketed: fewer than 14500 passes
// climb from any dew point to the largest double, and about 1100 halvings
// follow at most. The bound lies beyond both and is reached only by a target
// that is not finite. Reaching it: no result.
inline constexpr int kAmaTemperaturePasses = 20000;

}  // namespace thermo
