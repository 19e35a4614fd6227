// Physical constants shared by the cloud models.
//
// These are the values the cloud models are built around, written as the
// models use them (not the latest CODATA figures): results are reproduced
// only with exactly these numbers.
#pragma once

namespace thermo {

inline constexpr double kMolarMassWater = 0.018016;  // [kg/mol] water
inline constexpr double kMolarMassAir = 0.02897;     // [kg/mol] dry air
inline constexpr double kGasConstant = 8.314;        // [J/(mol K)]
inline constexpr double kWaterTriplePoint = 273.16;  // [K]

}  // namespace thermo
