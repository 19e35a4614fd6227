// HF vapour association (HFSPEC), Peng-Robinson fugacity (HFPREOS) and the
// largest real root of a cubic (CUBIC).
#include "thermo/hfspec.h"

#include <algorithm>
#include <cmath>

namespace thermo {

namespace {

// Real cube root with the exponent written as 0.33333334 (single-precision 1/3).
double real_cbrt(double v) {
    const double m = std::pow(std::abs(v), 0.33333334);
    return v < 0.0 ? -m : m;
}

// Peng-Robinson component data: critical temperature (K), critical pressure
// (atm), acentric factor. Order: HF, water, air.
struct PrComponent {
    double tc, pc, omega;
};
constexpr std::array<PrComponent, 3> kPrComponents{{
    {461.0, 64.1, 0.376},   // HF
    {647.1, 217.6, 0.344},  // water
    {132.2, 37.0, 0.036},   // air
}};
constexpr double kRLatm = 0.082057;  // gas constant, L atm/(mol K)
constexpr double kRCal = 1.9869;     // gas constant, cal/(mol K)

}  // namespace

// Cubic z^3 + c1 z^2 + c2 z + c3 = 0 reduced to y^3 + p y + q = 0 with z = y - s.
void CUBIC(const std::array<double, 3>& coefficients, double& root) {
    const double c1 = coefficients[0], c2 = coefficients[1], c3 = coefficients[2];
    const double s = c1 / 3.0;
    const double p = (3.0 * c2 - c1 * c1) / 3.0;
    const double q = (2.0 * c1 * c1 * c1 - 9.0 * c1 * c2 + 27.0 * c3) / 27.0;
    const double d = q * q / 4.0 + p * p * p / 27.0;
    std::array<double, 3> slot{};
    if (d >= 0.0) {
        const double r = std::sqrt(d);
        const double u = real_cbrt(-q / 2.0 + r);
        const double v = real_cbrt(-q / 2.0 - r);
        if (std::abs(u - v) <= 0.001) {
            // Two or three (nearly) equal real roots.
            slot = {u + v - s, -(u + v) / 2.0 - s, -(u + v) / 2.0 - s};
        } else {
            // One real root; the complex pair is represented by placeholders.
            slot = {-1.0e10, -1.1e10, u + v - s};
        }
    } else {
        // Three distinct real roots (p < 0). The arc-cosine argument is
        // mathematically inside (-1, 1); it is clamped against rounding.
        constexpr double kPi = 3.14159;
        const double arg = std::clamp(-(q / 2.0) * std::sqrt(-27.0 / (p * p * p)), -1.0, 1.0);
        const double theta = std::acos(arg);
        const double m = 2.0 * std::sqrt(-p / 3.0);
        slot = {m * std::cos(theta / 3.0) - s, m * std::cos(2.0 * kPi / 3.0 + theta / 3.0) - s,
                m * std::cos(4.0 * kPi / 3.0 + theta / 3.0) - s};
    }
    root = std::max({slot[0], slot[1], slot[2]});
}

// Peng-Robinson:
//   kappa = 0.37464 + 1.54226 w - 0.26992 w^2, s = 1 + kappa (1 - sqrt(T/Tc))
//   a = 0.45724 (s R Tc)^2 / Pc, b = 0.0778 R Tc / Pc, a_ij = sqrt(a_i a_j)
//   A = a_m P/(R T)^2, B = b_m P/(R T), z = largest root of
//   z^3 + (B - 1) z^2 + (A - 3B^2 - 2B) z - (AB - B^2 - B^3) = 0
//   ln phi_k = (z - 1) b_k/b_m - (2 sum_j y_j a_kj / a_m - b_k/b_m) A/(2.8284 B)
//              ln((z + 2.4142 B)/(z - 0.4142 B)) - ln(z - B)
bool HFPREOS(HfVapourState& vs) {
    vs.phi_hf = 0.0;
    vs.z_vapour = 0.0;
    const double t = vs.temperature;
    std::array<double, 3> a{}, b{};
    for (std::size_t i = 0; i < 3; ++i) {
        const PrComponent& c = kPrComponents[i];
        const double kappa = 0.37464 + 1.54226 * c.omega - 0.26992 * c.omega * c.omega;
        const double si = 1.0 + kappa * (1.0 - std::sqrt(t / c.tc));
        const double srt = si * kRLatm * c.tc;
        a[i] = 0.45724 * srt * srt / c.pc;
        b[i] = 0.0778 * kRLatm * c.tc / c.pc;
    }
    const std::array<double, 3> y{vs.p_hf / vs.pressure, vs.p_water / vs.pressure,
                                  1.0 - vs.p_hf / vs.pressure - vs.p_water / vs.pressure};
    const double pt = vs.pressure / 760.0;
    double am = 0.0, bm = 0.0, sum_hf = 0.0;  // sum_hf = sum_j y_j a_1j
    for (std::size_t i = 0; i < 3; ++i) {
        bm += y[i] * b[i];
        for (std::size_t j = 0; j < 3; ++j) am += y[i] * y[j] * std::sqrt(a[i] * a[j]);
        sum_hf += y[i] * std::sqrt(a[0] * a[i]);
    }
    const double rt = kRLatm * t;
    const double big_a = am * pt / (rt * rt);
    const double big_b = bm * pt / rt;
    if (!(big_b > 0.0) || am == 0.0) return false;
    double z = 0.0;
    CUBIC({big_b - 1.0, big_a - 3.0 * big_b * big_b - 2.0 * big_b,
           -(big_a * big_b - big_b * big_b - big_b * big_b * big_b)},
          z);
    if (!(z > big_b) || !(z > 0.4142 * big_b)) return false;
    const double ln_phi = (z - 1.0) * b[0] / bm -
                          (2.0 * sum_hf / am - b[0] / bm) * (big_a / (2.8284 * big_b)) *
                              std::log((z + 2.4142 * big_b) / (z - 0.4142 * big_b)) -
                          std::log(z - big_b);
    const double phi = std::exp(ln_phi);
    if (!std::isfinite(phi) || !std::isfinite(z)) return false;
    vs.phi_hf = phi;
    vs.z_vapour = z;
    return true;
}

// Association equilibria in terms of fugacities (atm), with the same fugacity
// coefficient phi for every HF species:
//   K2 = exp((12775.229/T - 47.97731)/R), K6 = exp((41927.496/T - 138.55185)/R),
//   K8 = exp((50120.984/T - 165.85265)/R), R = 1.9869 cal/(mol K);
//   Kc = exp(3153/T - 11.425) for HF + H2O = HF.H2O.
bool HFSPEC(HfVapourState& vs, HfSpeciesState& ss, int max_passes, int* passes_used) {
    if (passes_used != nullptr) *passes_used = 0;
    if (!HFPREOS(vs)) return false;
    const double phi = vs.phi_hf;
    const double t = vs.temperature;
    const double k2 = std::exp((12775.229 / t - 47.97731) / kRCal);
    const double k6 = std::exp((41927.496 / t - 138.55185) / kRCal);
    const double k8 = std::exp((50120.984 / t - 165.85265) / kRCal);
    const double kc = std::exp(3153.0 / t - 11.425);
    const double pt = vs.pressure / 760.0;
    const double ph = vs.p_hf / 760.0;
    const double pw = vs.p_water / 760.0;
    const bool mixture = ss.speciation_mode == 1;
    const double yap = ss.y_hf_apparent;

    double f = 0.8 * ph;
    double p2 = 0.0, p6 = 0.0, p8 = 0.0, d = 0.0;
    bool converged = false;
    for (int pass = 1; pass <= max_passes; ++pass) {
        if (passes_used != nullptr) *passes_used = pass;
        if (f == 0.0) return false;
        const double f2 = f * f;
        const double f4 = f2 * f2;
        p2 = f2 * k2;
        p6 = f4 * f2 * k6;
        p8 = f4 * f4 * k8;
        d = f * kc + phi;
        double fn = 0.0, dfn = 0.0;
        if (mixture) {
            fn = f * phi * kc * pw / d - phi * ph + f + p2 + p6 + p8;
            dfn = (f + 2.0 * p2 + 6.0 * p6 + 8.0 * p8) / f + (phi / d) * (phi / d) * kc * pw;
        } else {
            fn = (f + 2.0 * p2 + 6.0 * p6 + 8.0 * p8) - yap * (phi * pt + p2 + 5.0 * p6 + 7.0 * p8);
            dfn = (f + 4.0 * p2 + 36.0 * p6 + 64.0 * p8 - yap * (2.0 * p2 + 30.0 * p6 + 56.0 * p8)) / f;
        }
        if (dfn == 0.0 || !std::isfinite(dfn)) return false;
        const double f_new = f - 0.5 * fn / dfn;
        if (!std::isfinite(f_new)) return false;
        if (std::abs(f_new - f) / f <= 0.0001) {
            converged = true;  // keep f (not f_new) with the p2, p6, p8 of this pass
            break;
        }
        f = f_new;
    }
    if (!converged) return false;

    const double s = phi * pt;
    vs.f_monomer = f;
    ss.y_hf1 = f / s;
    ss.y_hf2 = p2 / s;
    ss.y_hf6 = p6 / s;
    ss.y_hf8 = p8 / s;
    ss.y_whf = f * kc * pw / (pt * d);
    ss.y_h2o = phi * pw / (pt * d);
    const double units = ss.y_hf1 + 2.0 * ss.y_hf2 + 6.0 * ss.y_hf6 + 8.0 * ss.y_hf8 + ss.y_whf;
    vs.n_assoc = units / (ss.y_hf1 + ss.y_hf2 + ss.y_hf6 + ss.y_hf8 + ss.y_whf);
    vs.h_assoc = (ss.y_hf2 * ss.dh_dimer + ss.y_hf6 * ss.dh_hexamer + ss.y_hf8 * ss.dh_octamer -
                  6266.0 * ss.y_whf) /
                 units;
    return true;
}

}  // namespace thermo
