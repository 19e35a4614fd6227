// Water vapour over liquid water in the Antoine form, shared by the ammonia
// and the NOx cloud models (the generic mixture model uses its own pair of
// correlations over liquid and ice, thermo/mixthrm.h).
#pragma once

#include <cmath>

namespace thermo {

// Saturation vapour pressure of water, Pa:
//   ln p = 23.1964 - 3816.44 / (T - 46.13),  T in K.
// The Antoine constants of water for mmHg (A = 18.3036, B = 3816.44,
// C = -46.13; Reid, Prausnitz and Poling, The Properties of Gases and
// Liquids, appendix A) with ln(133.322 Pa/mmHg) = 4.8928 added to A. Fitted
// over about 284..441 K; the models also use it outside that range, as the
// correlation of their ambient water.
inline double water_pressure_antoine(double t) { return std::exp(23.1964 - 3816.44 / (t - 46.13)); }

// Its inverse: the dew point (K) of a water partial pressure p (Pa),
//   T = 3816.44 / (23.1964 - ln p) + 46.13.
inline double water_dew_point_antoine(double p) { return 3816.44 / (23.1964 - std::log(p)) + 46.13; }

}  // namespace thermo
