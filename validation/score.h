// Scores of predictions against observations (Chang and Hanna, 2004,
// Meteorology and Atmospheric Physics 87, 167-196):
//   FAC2 = fraction of pairs with 0.5 <= Cp / Co <= 2
//   MG   = exp(mean(ln Co - ln Cp))        (above 1: the model predicts too little)
//   VG   = exp(mean((ln Co - ln Cp)^2))
// and the bands accepted for dense-gas models: FAC2 >= 0.5, 0.7 <= MG <= 1.3,
// VG <= 1.6.
#pragma once

#include <string>
#include <vector>

namespace validation {

struct Pair {
    double observed = 0.0;   // ppm
    double predicted = 0.0;  // ppm (> 0)
};

struct Scores {
    int n = 0;          // pairs scored
    double fac2 = 0.0;
    double mg = 0.0;
    double vg = 0.0;
};

inline constexpr double kBandFac2 = 0.5;
inline constexpr double kBandMgLow = 0.7;
inline constexpr double kBandMgHigh = 1.3;
inline constexpr double kBandVg = 1.6;

// Scores of the pairs (observed and predicted above 0); n = 0 for none.
Scores score(const std::vector<Pair>& pairs);

// Which bands the scores fail, as text ("" when they pass all three), e.g.
// "FAC2, MG".
std::string failed_bands(const Scores& s);

// The printed form of each score: FAC2 with two decimals, MG and VG with
// three significant digits.
std::string fmt_fac2(double v);
std::string fmt_sig3(double v);

}  // namespace validation
