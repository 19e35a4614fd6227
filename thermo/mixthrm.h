// The generic mixture cloud model (MIXTHRM) and its enthalpy function
// (MIXENTH), with the water correlations they use.
//
// The cloud is three components -- the released chemical (properties from its
// property file), water and dry air (built-in correlations) -- each of which
// may be vapour, liquid or solid. MIXTHRM finds the cloud temperature at which
// the mixture's enthalpy equals that of the unmixed components plus the heat
// added, letting water and chemical condense and freeze where their vapour
// pressures require.
//
// Phase arrays use 3 species positions: 1 "H2O", 2 "AIR", 3 the chemical's
// code; element 4 is the phase mass (kg), element 5 its amount (mol).
#pragma once

#include <string>

#include "props/store.h"
#include "thermo/cloudstate.h"

namespace thermo {

// Saturation pressure of water, Pa: over liquid at T >= 273.16 K,
//   p = exp(25.771 - 5288.39 / T),
// over ice below,
//   p = exp(28.8078 - 6118.05 / T).
// T in K (> 0).
double water_saturation_pressure(double t);

// Dew (frost) point of a water partial pressure p (Pa, > 0), K: the inverse
// of water_saturation_pressure, 5288.39 / (25.771 - ln p), or
// 6118.05 / (28.8078 - ln p) when the first value is below 273.16 K.
double water_dew_point(double p);

// Enthalpy of the mixture, J: dry air and water at T1, the chemical at T2 (K).
// Masses in kg; the fractions (0..1) split the chemical into solid, liquid and
// (the rest) vapour, and the water into ice, liquid and vapour.
//   dry air       m_a (1058 T + 0.1858 T^2 + 0.00028703 T^3 - 9.9325e-9 T^4)
//   chemical      solid (HLIQ - heat of fusion), liquid HLIQ, vapour HVAP
//   ice           -634900 + 98.85 dT + 3.671 dT^2                 [J/kg]
//   liquid water  5420 dT - 6.405 (T^2 - T0^2) + 0.00666067 (T^3 - T0^3)
//   water vapour  2.5e6 + 1790 dT + 0.0534 (T^2 - T0^2)
//                 + 0.00019527 (T^3 - T0^3) - 4.9925e-8 (T^4 - T0^4)
// with T0 = 273.16 K and dT = T1 - T0. The air polynomial is kept as the model
// has always used it (the fluorine model has its own).
double MIXENTH(props::PropertyStore& store, const std::string& code, double chem_mass,
               double water_mass, double dry_air_mass, double chem_solid, double chem_liquid,
               double ice, double water_liquid, double t1, double t2);

// MIXTHRM for a given chemical code, whatever cs.code holds (the ammonia model
// hands its dry and dilute clouds over under "AMA"). Clears the results first.
void MIXTHRM(ThermoContext& ctx, const std::string& code, CloudState& cs);

// Bounds of the searches. None changes a case that converges.
// - Upward search (nothing condenses): before it brackets the target it
//   climbs in constant steps of a tenth of its start temperature, so a bound
//   on passes would cut off clouds heated far enough. It is bounded by
//   temperature instead: above kMixUpwardCeiling the all-vapour enthalpy only
//   falls with temperature (the dry-air polynomial turns over near 22150 K,
//   the water-vapour one near 3720 K, and the chemical's correlations are held
//   at their upper limits), so a search that has not bracketed the target by
//   then never will: no result. The pass bound is only a backstop (climbing
//   to the ceiling in steps of at least 0.1 K, then halving).
// - Downward search (condensation): it falls 5 K per trial until it brackets
//   and stops with no result below 0 K, then halves its step on every trial
//   (9 halvings to 0.01 K); its bound, set from the start temperature, is
//   start / 5 K + kMixDownwardExtraTrials trials.
// - The condensed fractions only grow from pass to pass (each one's
//   condensation grows with the other's) and stay below 1, so fewer than 210
//   passes can change either by 0.01 or more.
// - The plateau search brackets within about 11 passes and then halves.
inline constexpr double kMixUpwardCeiling = 30000.0;  // [K] unbracketed above: no result
inline constexpr int kMixUpwardPasses = 400000;       // backstop: no result
inline constexpr int kMixDownwardExtraTrials = 64;    // reached: no result
inline constexpr int kMixSettlePasses = 500;          // reached: current fractions stand
inline constexpr int kMixPlateauPasses = 200;         // reached: current split stands

}  // namespace thermo
