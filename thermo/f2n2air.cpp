// Fluorine cloud model (F2N2AIR): enthalpy balance with staged trial
// temperatures and bisection inside the phase regime that holds the answer.
#include "thermo/f2n2air.h"

#include <cmath>
#include <string>

#include "thermo/constants.h"

namespace thermo {

namespace {

// Molar masses, kg/kmol, as the fluorine model is fitted (air 28.85 and
// water 18.01 on purpose, not the values of thermo/constants.h).
constexpr double kMwWater = 18.01;
constexpr double kMwAir = 28.85;
constexpr double kMwF2 = 37.997;
constexpr double kMwN2 = 28.0;

// Stage temperatures, K.
constexpr double kTHot = 373.2;   // stage A, everything vapour
constexpr double kTIce = 273.2;   // stages B and D, the water phase change
constexpr double kTLow = 53.5;    // lower end of stage F

constexpr double kRelTol = 0.005;  // |R/H| closing a bisection
constexpr double kBracket = 0.1;   // K, bracket width ending a bisection
// A bisection halves its bracket (at most 320 K wide) to 0.1 K in 12 steps;
// this bound only matters if a bracket were not finite.
constexpr int kMaxBisections = 100;

// Powers of T as the model's tables take them at its two fixed temperatures.
struct Powers {
    double t, t2, t3, t4;
};
constexpr double kT0 = 273.2;
constexpr double kT0Sq = 74638.25;
constexpr double kT0Cu = 74638.25 * 273.2;
constexpr double kT0Qu = 74638.25 * 74638.25;
constexpr double kTHotSq = 139278.25;
// Fluorine reference 84 K.
constexpr double kTf = 84.0, kTfSq = 7056.0, kTfCu = 592704.0, kTfQu = 49787136.0;

Powers powers(double t) {
    double t2 = t * t;
    if (t == kT0) t2 = kT0Sq;
    if (t == kTHot) t2 = kTHotSq;
    return {t, t2, t2 * t, t2 * t2};
}

}  // namespace

double f2_h_air(double t) {
    const Powers p = powers(t);
    return 1058.0 * (p.t - kT0) - 0.1858 * (p.t2 - kT0Sq) + 2.8703333e-4 * (p.t3 - kT0Cu) -
           9.9325e-8 * (p.t4 - kT0Qu);
}
double f2_h_vapour(double t) {
    const Powers p = powers(t);
    return 1790.0 * (p.t - kT0) + 0.0534 * (p.t2 - kT0Sq) + 1.9526666e-4 * (p.t3 - kT0Cu) -
           4.9925e-8 * (p.t4 - kT0Qu) + 2.5e6;
}
double f2_h_water(double t) {
    const Powers p = powers(t);
    return 5420.0 * (p.t - kT0) - 6.405 * (p.t2 - kT0Sq) + 6.6066664e-3 * (p.t3 - kT0Cu);
}
double f2_h_ice(double t) {
    const Powers p = powers(t);
    return 3.671 * p.t2 + 98.85 * p.t - 634900.0;
}
double f2_h_f2_gas(double t) {
    const Powers p = powers(t);
    return 611.1 * (p.t - kTf) + 0.4812 * (p.t2 - kTfSq) - 3.1696667e-4 * (p.t3 - kTfCu) +
           7.9225e-8 * (p.t4 - kTfQu) + 173000.0;
}
double f2_h_f2_liquid(double t) {
    const Powers p = powers(t);
    return 1087.0 * (p.t - kTf) + 0.895 * (p.t2 - kTfSq);
}
double f2_p_sat_water(double t) { return std::exp(25.771 - 5288.39 / t); }
double f2_p_sat_ice(double t) { return std::exp(28.8078 - 6118.05 / t); }
double f2_p_sat_f2(double t) { return std::exp(20.484 - 762.2 / (t + 0.04)); }
double f2_t_boil(double p) { return 762.2 / (20.484 - std::log(p)) - 0.04; }

bool f2_saturation_vapour(double carrier_water_eq, double p, double pressure, double& m_v) {
    if (!(pressure - p > 0.0)) return false;
    m_v = carrier_water_eq * p / (pressure - p);
    return true;
}

bool f2_coexisting_liquid(double h_in, double m_w, double m_v, double m_n, double m_c, double m_da,
                          double h_vapour, double h_ice, double h_water, double h_air, double h_f2_gas,
                          double& m_l) {
    if (h_water == h_ice) return false;
    m_l = (h_in - (h_vapour - h_ice) * m_v - m_w * h_ice - m_n * h_air - m_c * h_f2_gas - m_da * h_air) /
          (h_water - h_ice);
    return true;
}

namespace {

struct Cloud {
    double pressure = 0.0;
    double mc = 0.0, mn = 0.0, mda = 0.0, mw = 0.0;  // released fluorine, nitrogen, dry air, water
    double mv = 0.0, ml = 0.0, mi = 0.0;             // water as vapour, liquid, ice
    double mf2v = 0.0, mf2l = 0.0;                   // fluorine as vapour, liquid
    double h_in = 0.0;
    int evaluations = 0;
};

// Water that the other gases carry when saturated, as water mass equivalent.
double carrier(const Cloud& c) {
    return c.mc * kMwWater / kMwF2 + c.mn * kMwWater / kMwN2 + c.mda * kMwWater / kMwAir;
}

// Water split at T over liquid (wet) or ice: m_v vapour, the rest condensed.
bool water_split(Cloud& c, double t, bool wet, double& condensed) {
    const double p = wet ? f2_p_sat_water(t) : f2_p_sat_ice(t);
    const double n_g = (c.mc / kMwF2 + c.mn / kMwN2 + c.mda / kMwAir + c.mw / kMwWater) * 1000.0;
    const double y = n_g > 0.0 ? (c.mw / kMwWater) * 1000.0 / n_g : 0.0;
    const double s = c.pressure * y / p;
    if (s >= 1.0) {
        if (!f2_saturation_vapour(carrier(c), p, c.pressure, c.mv)) return false;
        condensed = c.mw - c.mv;
    } else {
        c.mv = c.mw;
        condensed = 0.0;
    }
    return true;
}

double gases_enthalpy(const Cloud& c, double t) {
    return c.mc * f2_h_f2_gas(t) + c.mn * f2_h_air(t) + c.mda * f2_h_air(t);
}

// Stage C: liquid water (or none) at T.
bool eval_wet(Cloud& c, double t, double& h) {
    c.mi = 0.0;
    if (!water_split(c, t, true, c.ml)) return false;
    h = gases_enthalpy(c, t) + c.mv * f2_h_vapour(t) + c.ml * f2_h_water(t);
    return true;
}

// Stage E: ice (or none) at T.
bool eval_ice(Cloud& c, double t, double& h) {
    c.ml = 0.0;
    if (!water_split(c, t, false, c.mi)) return false;
    h = gases_enthalpy(c, t) + c.mv * f2_h_vapour(t) + c.mi * f2_h_ice(t);
    return true;
}

// Stage F: all water ice, fluorine vapour saturating the dry air and nitrogen.
bool eval_fluorine(Cloud& c, double t, double& h) {
    c.mv = 0.0;
    c.ml = 0.0;
    c.mi = c.mw;
    if (c.mda > 0.0) {
        const double p = f2_p_sat_f2(t);
        if (!(c.pressure - p > 0.0)) return false;
        c.mf2v = (c.mn / kMwN2 + c.mda / kMwAir) * kMwF2 * p / (c.pressure - p);
    } else {
        c.mf2v = c.mc;
    }
    c.mf2l = c.mc - c.mf2v;
    if (!(c.mf2l > 0.0)) {
        c.mf2v = c.mc;
        c.mf2l = 0.0;
    }
    h = c.mda * f2_h_air(t) + c.mn * f2_h_air(t) + c.mw * f2_h_ice(t) + c.mf2v * f2_h_f2_gas(t) +
        c.mf2l * f2_h_f2_liquid(t);
    return true;
}

// Bisection between lower and upper: R >= 0 (too warm) lowers the upper
// bound. Ends when |R| < 0.005 |H| or the bracket is 0.1 K wide; t holds the
// last midpoint. False when an evaluation meets a guard.
template <class Eval>
bool bisect(Cloud& c, double lower, double upper, Eval eval, double& t) {
    for (int k = 0; k < kMaxBisections; ++k) {
        t = (upper + lower) / 2.0;
        ++c.evaluations;
        double h = 0.0;
        if (!eval(c, t, h)) return false;
        const double r = h - c.h_in;
        if (std::abs(r) < kRelTol * std::abs(h) || std::abs(upper - lower) <= kBracket) return true;
        if (r >= 0.0) {
            upper = t;
        } else {
            lower = t;
        }
    }
    return true;
}

F2Report no_result(CloudState& cs, const Cloud& c, F2Stage stage) {
    clear_results(cs);
    return {stage, c.evaluations};
}

F2Report results(CloudState& cs, const Cloud& c, double t, F2Stage stage) {
    const double m_g = c.mn + c.mda + c.mv + c.mf2v;
    const double n = (c.mn / kMwN2 + c.mda / kMwAir + c.mv / kMwWater + c.mf2v / kMwF2) * 1000.0;  // mol
    const double volume = t * n * kGasConstant / c.pressure;
    if (!(volume > 0.0) || !std::isfinite(volume)) return no_result(cs, c, F2Stage::guard);
    cs.cloud_temp = t;
    cs.cloud_volume = volume;
    cs.cloud_density = (c.mc + c.mn + c.mda + c.mw) / volume;
    cs.species_count = 4;
    for (std::size_t k = 0; k < cs.species.size(); ++k) cs.species[k] = "   ";
    std::string code = cs.code.substr(0, 3);
    code.resize(3, ' ');
    cs.species[0] = "H2O";
    cs.species[1] = "AIR";
    cs.species[2] = code;
    cs.species[3] = "N2 ";
    cs.solid.fill(0.0);
    cs.liquid.fill(0.0);
    cs.vapour.fill(0.0);
    cs.solid[0] = (c.mw != 0.0 && c.mi / c.mw > 0.0) ? 1.0 : 0.0;
    cs.solid[4] = c.mi;
    cs.solid[5] = c.mi / kMwWater;
    cs.liquid[0] = (c.mw != 0.0 && c.ml / c.mw > 0.0) ? 1.0 : 0.0;
    cs.liquid[2] = (c.mc != 0.0 && c.mf2l / c.mc > 0.0) ? 1.0 : 0.0;
    cs.liquid[4] = c.ml + c.mf2l;
    cs.liquid[5] = c.ml / kMwWater + c.mf2l / kMwF2;
    cs.vapour[0] = c.mv / m_g;
    cs.vapour[1] = c.mda / m_g;
    cs.vapour[2] = c.mf2v / m_g;
    cs.vapour[3] = c.mn / m_g;
    cs.vapour[4] = m_g;
    cs.vapour[5] = c.mv / kMwWater + c.mda / kMwAir + c.mf2v / kMwF2 + c.mn / kMwN2;
    return {stage, c.evaluations};
}

}  // namespace

F2Report f2_cloud(ThermoContext& ctx, CloudState& cs) {
    Cloud c;
    c.pressure = ctx.ambient_pressure;
    c.mc = cs.mch;
    c.mn = ctx.nitrogen_mass;
    const double ma = cs.air_mass, ts = cs.release_temp, ta = cs.ta;
    cs.species_count = 4;
    const bool finite = std::isfinite(c.pressure) && std::isfinite(c.mc) && std::isfinite(c.mn) &&
                        std::isfinite(ma) && std::isfinite(ts) && std::isfinite(ta) &&
                        std::isfinite(cs.rel_humidity);
    if (!finite || !(c.pressure > 0.0) || !(ts > 0.0) || !(ta > 0.0))
        return no_result(cs, c, F2Stage::guard);

    // Set-up: dry air and water of the ambient air.
    const double y_w = cs.rel_humidity / 100.0 * f2_p_sat_water(ta) / c.pressure;
    c.mda = (1.0 - y_w) * ma / ((kMwWater / kMwAir - 1.0) * y_w + 1.0);
    c.mw = ma - c.mda;
    c.mf2v = c.mc;
    if (ma == 0.0) return results(cs, c, ts, F2Stage::no_air);
    c.h_in = c.mc * f2_h_f2_gas(ts) + c.mn * f2_h_air(ts) + c.mda * f2_h_air(ta) + c.mw * f2_h_vapour(ta);

    // A. 373.2 K, everything vapour.
    double t = kTHot;
    {
        const double h = gases_enthalpy(c, t) + c.mw * f2_h_vapour(t);
        if (h - c.h_in < 0.0) return no_result(cs, c, F2Stage::too_hot);
    }

    // B. 273.2 K with liquid water; C when that is too cold.
    t = kTIce;
    {
        double h = 0.0;
        if (!eval_wet(c, t, h)) return no_result(cs, c, F2Stage::guard);
        if (h - c.h_in <= 0.0) {
            if (!bisect(c, kTIce, kTHot, eval_wet, t)) return no_result(cs, c, F2Stage::guard);
            return results(cs, c, t, F2Stage::wet);
        }
    }

    // D. 273.2 K with ice. The vapour is the saturation amount over ice, or all
    // the water when that is less (the cloud is then not saturated).
    {
        double m_sat = 0.0;
        if (!f2_saturation_vapour(carrier(c), f2_p_sat_ice(t), c.pressure, m_sat))
            return no_result(cs, c, F2Stage::guard);
        c.mv = m_sat < c.mw ? m_sat : c.mw;
        c.mi = c.mw - c.mv;
        c.ml = 0.0;
        const double h_vap = f2_h_vapour(t), h_ice = f2_h_ice(t);
        const double h = c.mv * h_vap + c.mi * h_ice + gases_enthalpy(c, t);
        if (h - c.h_in <= 0.0) {
            if (!f2_coexisting_liquid(c.h_in, c.mw, c.mv, c.mn, c.mc, c.mda, h_vap, h_ice, f2_h_water(t),
                                      f2_h_air(t), f2_h_f2_gas(t), c.ml))
                return no_result(cs, c, F2Stage::guard);
            c.mi = c.mw - c.mv - c.ml;
            return results(cs, c, t, F2Stage::coexist);
        }
    }

    // E. Boiling point of fluorine with ice; bisect up to 273.2 K when too cold.
    const double t_boil = f2_t_boil(c.pressure);
    if (!std::isfinite(t_boil) || !(t_boil > 0.0)) return no_result(cs, c, F2Stage::guard);
    t = t_boil;
    {
        double h = 0.0;
        if (!eval_ice(c, t, h)) return no_result(cs, c, F2Stage::guard);
        if (h - c.h_in <= 0.0) {
            if (!bisect(c, t_boil, kTIce, eval_ice, t)) return no_result(cs, c, F2Stage::guard);
            return results(cs, c, t, F2Stage::ice);
        }
    }

    // F. Below the boiling point: liquid fluorine.
    if (!bisect(c, kTLow, t_boil, eval_fluorine, t)) return no_result(cs, c, F2Stage::guard);
    return results(cs, c, t, F2Stage::fluorine);
}

void F2N2AIR(ThermoContext& ctx, CloudState& cs) { f2_cloud(ctx, cs); }

}  // namespace thermo
