// Validation scores.
#include "validation/score.h"

#include <cmath>
#include <cstdio>

namespace validation {

Scores score(const std::vector<Pair>& pairs) {
    Scores s;
    double sum = 0.0, sum2 = 0.0;
    int within = 0;
    for (const Pair& p : pairs) {
        if (!(p.observed > 0.0) || !(p.predicted > 0.0)) continue;
        const double r = p.predicted / p.observed;
        if (r >= 0.5 && r <= 2.0) ++within;
        const double d = std::log(p.observed) - std::log(p.predicted);
        sum += d;
        sum2 += d * d;
        ++s.n;
    }
    if (s.n == 0) return s;
    s.fac2 = static_cast<double>(within) / s.n;
    s.mg = std::exp(sum / s.n);
    s.vg = std::exp(sum2 / s.n);
    return s;
}

std::string failed_bands(const Scores& s) {
    std::string out;
    auto add = [&](const char* b) { out += (out.empty() ? "" : ", ") + std::string(b); };
    if (s.n == 0) return "no pairs";
    if (std::stod(fmt_fac2(s.fac2)) < kBandFac2) add("FAC2");
    const double mg = std::stod(fmt_sig3(s.mg));
    if (mg < kBandMgLow || mg > kBandMgHigh) add("MG");
    if (std::stod(fmt_sig3(s.vg)) > kBandVg) add("VG");
    return out;
}

std::string fmt_fac2(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

std::string fmt_sig3(double v) {
    char b[32];
    if (v >= 1.0e5) {
        std::snprintf(b, sizeof b, "%.2e", v);
    } else {
        std::snprintf(b, sizeof b, "%.3g", v);
    }
    return b;
}

}  // namespace validation
