// HF cloud model (HFTHRM): hydrogen fluoride released into moist air, with the
// HF vapour association of HFSPEC and condensation of an aqueous HF aerosol.
//
// Internal units: masses g, temperatures degC (K where said), energies cal,
// amounts mol, pressures mmHg; the results are converted back to kg, K, kg/m3
// and m3 in `write_results`.
#include "thermo/hfthrm.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "thermo/constants.h"

namespace thermo {

namespace {

// Molar masses, g/mol (the HF model works in g, cal and mmHg).
constexpr double kMwAir = kMolarMassAir * 1000.0;
constexpr double kMwHf = 20.01;
constexpr double kMwWater = 18.02;
constexpr double kMwComplex = 38.03;  // HF.H2O
constexpr double kRhoSolution = 1.2;  // aqueous HF solution, g/cm3
constexpr double kPTotal = 760.0;     // total pressure, mmHg
// Gas constant, cm3 mmHg/(mol K): the HF model's own figure (8.314 J/(mol K)
// would give 62360 here), kept as the model is fitted.
constexpr double kRVolume = 62363.3;
constexpr double kCpAir = 6.96;       // dry air and HF vapour, cal/(mol K)
constexpr double kCpWater = 8.05;     // water vapour, cal/(mol K)
constexpr double kLatentHf = 7231.0;     // cal/mol
constexpr double kLatentWater = 10519.0;  // cal/mol
constexpr double kTRef = 25.0;            // reference of the energy balances, degC
constexpr double kDx = 0.02;              // perturbation of x for the Jacobian
constexpr double kDtEven = 0.5, kDtOdd = 0.02;  // perturbation of t, even/odd iterations
constexpr double kTol = 0.01;             // tolerance of the balances
constexpr double kTMax = 50.0;            // ceiling of the two-phase temperature iterate, degC
constexpr double kDpHf = 0.02;            // HF pressure perturbation of the vapour passes, mmHg
constexpr double kKelvin = 273.15;

constexpr std::array<const char*, 7> kCodes{"H2O", "AIR", "HF1", "HF2", "HF6", "HF8", "WHF"};

// Saturation pressure of water over liquid water, mmHg, T in K:
//   log10 p = 16.373 - 2818.6/T - 1.6908 log10 T - 0.0057546 T + 4.0073e-6 T^2
double water_saturation_mmhg(double tk) {
    return std::pow(10.0, 16.373 - 2818.6 / tk - 1.6908 * std::log10(tk) - 0.0057546 * tk +
                              4.0073e-6 * tk * tk);
}

// HF partial pressure over an aqueous solution of HF mole fraction x, mmHg:
//   p = exp(Bh/T + Ah), Ah, Bh quintics in x; T in K.
double hf_pressure_over_solution(double x, double tk) {
    const double x2 = x * x, x3 = x2 * x, x4 = x3 * x, x5 = x4 * x;
    const double ah = 16.9181 + 21.7958 * x - 52.386 * x2 + 82.4252 * x3 - 106.184 * x4 + 54.4291 * x5;
    const double bh = -5902.78 - 586.903 * x + 1340.82 * x2 + 6822.09 * x3 + 2113.93 * x4 - 6818.84 * x5;
    return std::exp(bh / tk + ah);
}

// Water partial pressure over the solution, mmHg: p = (1 - x) exp(Bw/T + Aw),
// with separate quadratics for x <= 0.4738 and above.
double water_pressure_over_solution(double x, double tk) {
    double aw = 0.0, bw = 0.0;
    if (x <= 0.4738) {
        aw = 21.1017 - 3.22961 * x + 7.9073 * x * x;
        bw = -5387.02 + 1483.6 * x - 4818.83 * x * x;
    } else {
        aw = -0.0628905 + 43.2439 * x + 4.26882 * x * x;
        bw = 2639.16 - 17849.4 * x + 192.177 * x * x;
    }
    return (1.0 - x) * std::exp(bw / tk + aw);
}

// Heat capacity of the solution, cal/(mol K), t in degC.
double solution_heat_capacity(double x, double t) {
    return (8.5282 + 0.001873 * t) * x * x - (13.9737 - 0.01519 * t) * x + 18.0469 + 0.000397 * t;
}

// Working quantities of one call.
struct Work {
    const HfLimits* limits = nullptr;
    double mc = 0.0, fl = 0.0, ts = 0.0, ta = 0.0, ma = 0.0, rh = 0.0, q = 0.0;
    double pw0 = 0.0;  // ambient water pressure, mmHg
    double nw0 = 0.0, na = 0.0;  // ambient water and dry air, mol
    double nl = 0.0, nv = 0.0, nhf = 0.0;  // HF released as liquid, vapour, total, mol
    double h0 = 0.0;   // mean association enthalpy of the released vapour, cal/mol
    double cl = 0.0;   // heat capacity of liquid HF at the release temperature
    double y_air = 0.0;
    HfVapourState vs;
    HfSpeciesState ss;
    HfReport report;
};

bool call_hfspec(Work& w) {
    return HFSPEC(w.vs, w.ss, w.limits->hfspec_max_passes);
}

double vapour_hf_units(const HfSpeciesState& ss) {
    return ss.y_hf1 + 2.0 * ss.y_hf2 + 6.0 * ss.y_hf6 + 8.0 * ss.y_hf8;
}

void write_codes(CloudState& cs) {
    cs.species_count = 7;
    for (std::size_t k = 0; k < kCodes.size(); ++k) cs.species[k] = kCodes[k];
}

// "No result": the cleared state of every cloud model.
HfReport no_result(CloudState& cs, Work& w, HfStop stop) {
    clear_results(cs);
    w.report.path = HfPath::no_result;
    w.report.stop = stop;
    return w.report;
}

// Results at the point (t, x, nc) that ended a search, with the species of the
// last HFSPEC call and w.y_air.
HfReport write_results(CloudState& cs, Work& w, double t, double x, double nc, HfPath path) {
    const HfSpeciesState& s = w.ss;
    const double ml = nc * (kMwWater * (1.0 - x) + kMwHf * x);
    std::array<double, kSpecies> liquid{};
    if (path == HfPath::two_phase && ml > 0.0) {
        liquid[0] = kMwWater * (1.0 - x) * nc / ml;
        liquid[2] = kMwHf * x * nc / ml;
        liquid[7] = ml / 1000.0;
    }
    const double mv = w.ma + w.mc - ml;
    const double mmv = kMwWater * s.y_h2o + kMwAir * w.y_air + kMwHf * s.y_hf1 + 2.0 * kMwHf * s.y_hf2 +
                       6.0 * kMwHf * s.y_hf6 + 8.0 * kMwHf * s.y_hf8 + kMwComplex * s.y_whf;
    const double n = mv / mmv;
    const double vv = w.vs.z_vapour * w.vs.temperature * n * kRVolume / kPTotal;  // cm3
    const double volume = vv + ml / kRhoSolution;                                 // cm3
    const double density = 1000.0 * (mv + ml) / volume;                           // kg/m3
    if (!(mv > 0.0) || !(vv > 0.0) || !std::isfinite(density) || !(density > 0.0))
        return no_result(cs, w, HfStop::bad_state);
    // A vapour-only state with no room left for the air (its share 1 - HF
    // species <= 0) or an HF pressure above the total pressure is impossible:
    // with a trace of air the pressure passes can drive it there.
    if (path == HfPath::vapour_only && (!(w.y_air > 0.0) || w.vs.p_hf > kPTotal))
        return no_result(cs, w, HfStop::bad_state);

    std::array<double, kSpecies> vapour{};
    vapour[0] = kMwWater * s.y_h2o * n / mv;
    vapour[1] = kMwAir * w.y_air * n / mv;
    vapour[2] = kMwHf * s.y_hf1 * n / mv;
    vapour[3] = 2.0 * kMwHf * s.y_hf2 * n / mv;
    vapour[4] = 6.0 * kMwHf * s.y_hf6 * n / mv;
    vapour[5] = 8.0 * kMwHf * s.y_hf8 * n / mv;
    vapour[6] = kMwComplex * s.y_whf * n / mv;
    for (std::size_t k = 0; k < 7; ++k)
        if (vapour[k] > -0.001 && vapour[k] < 0.0) vapour[k] = 0.0;
    vapour[7] = mv / 1000.0;

    write_codes(cs);
    cs.cloud_temp = t + kKelvin;
    cs.cloud_density = density;
    cs.cloud_volume = volume / 1.0e6;
    cs.liquid = liquid;
    cs.vapour = vapour;
    w.report.path = path;
    w.report.stop = HfStop::none;
    return w.report;
}

// The released HF alone (no air to speak of).
HfReport write_no_air(CloudState& cs, Work& w, const HfSpeciesState& released, double z_released) {
    const double units = vapour_hf_units(released);
    const double rho_v = kPTotal * kMwHf * units / ((w.ts + kKelvin) * z_released * kRVolume);  // g/cm3
    const double density = 1000.0 * w.mc / ((1.0 - w.fl) * w.mc / rho_v + w.fl * w.mc / kRhoSolution);
    if (!std::isfinite(density) || !(density > 0.0)) return no_result(cs, w, HfStop::bad_state);
    write_codes(cs);
    cs.cloud_temp = cs.release_temp;
    cs.liquid.fill(0.0);
    cs.vapour.fill(0.0);
    cs.liquid[2] = 1.0;
    cs.liquid[7] = w.fl * cs.mch;
    cs.vapour[2] = released.y_hf1;
    cs.vapour[3] = released.y_hf2;
    cs.vapour[4] = released.y_hf6;
    cs.vapour[5] = released.y_hf8;
    cs.vapour[7] = (1.0 - w.fl) * cs.mch;
    cs.cloud_density = density;
    cs.cloud_volume = cs.mch / density;
    w.report.path = HfPath::no_air;
    w.report.stop = HfStop::none;
    return w.report;
}

enum class Eval { go_on, answer, abandon, hfspec_failed };

template <std::size_t N>
double sum_abs(const double (&v)[N]) {
    double a = 0.0;
    for (double x : v) a += std::abs(x);
    return a;
}

// One two-phase trial point (x, t): vapour over the solution, condensate from
// the energy balance, water and HF balances. Absolute residuals in rw, rf.
Eval eval_two_phase(Work& w, double x, double t, double& nc, double& rw, double& rf) {
    const double tk = t + kKelvin;
    w.vs.temperature = tk;
    w.vs.p_water = water_pressure_over_solution(x, tk);
    w.vs.p_hf = hf_pressure_over_solution(x, tk);
    if (w.vs.p_hf > kPTotal) ++w.report.failures;
    if (!call_hfspec(w)) return Eval::hfspec_failed;
    const HfSpeciesState& s = w.ss;
    double y_air = 1.0 - (s.y_hf1 + s.y_hf2 + s.y_hf6 + s.y_hf8 + s.y_whf + s.y_h2o);
    if (y_air <= 0.0) y_air = 1.0e-8;
    w.y_air = y_air;
    const double h = w.vs.h_assoc;

    // Energy available for condensation, cal (the heat added does not enter).
    const double e_terms[] = {
        kCpWater * w.na * ((s.y_h2o + s.y_whf) / y_air * (t - kTRef)),
        kCpWater * w.na * (w.pw0 / (kPTotal - w.pw0) * (kTRef - w.ta)),
        kCpAir * ((kTRef - w.ts) * w.nv + (t - kTRef) * w.nhf),
        kCpAir * (t - w.ta) * w.na,
        (kTRef - w.ts) * w.cl * w.nl,
        h * w.nhf,
        -w.h0 * w.nv,
        kLatentHf * w.nl,
    };
    const double e = kCpWater * w.na *
                         ((s.y_h2o + s.y_whf) / y_air * (t - kTRef) + w.pw0 / (kPTotal - w.pw0) * (kTRef - w.ta)) +
                     kCpAir * ((kTRef - w.ts) * w.nv + (t - kTRef) * w.nhf) + kCpAir * (t - w.ta) * w.na +
                     (kTRef - w.ts) * w.cl * w.nl + h * w.nhf - w.h0 * w.nv + kLatentHf * w.nl;
    // Heat released per mole of condensate, cal/mol.
    const double l_terms[] = {kLatentWater, -(t - kTRef) * solution_heat_capacity(x, t),
                              x * (4500.0 * (1.0 - x * x) + kCpAir * (t - kTRef) + h - 3288.0)};
    const double l = kLatentWater - (t - kTRef) * solution_heat_capacity(x, t) +
                     x * (4500.0 * (1.0 - x * x) + kCpAir * (t - kTRef) + h - 3288.0);
    nc = e / l;
    if (nc <= 0.0) ++w.report.failures;
    if (w.report.failures > w.limits->failure_limit) return Eval::abandon;

    const double water_vapour = (s.y_h2o + s.y_whf) * w.na / y_air;
    const double water_liquid = (1.0 - x) * nc;
    const double hf_vapour = (vapour_hf_units(s) + s.y_whf) * w.na / y_air;
    const double hf_liquid = x * nc;
    const double water = water_vapour + water_liquid;
    const double hf = hf_vapour + hf_liquid;
    const double r_w = w.rh > 0.0 ? (water - w.nw0) / w.nw0 : water;
    const double r_f = (hf - w.nhf) / w.nhf;
    // Round-off of the residuals. Near the answer each residual is the small
    // difference of terms much larger than itself, so its last bits are
    // noise: they move with a change of an input by one ulp. A residual
    // within kRoundOffUlps units of round-off of zero therefore counts as
    // zero. The bound is relative to the residual's scale: the magnitudes of
    // the terms summed (vapour part, condensate part, reference amount) over
    // the reference amount, the condensate part weighted by the condition of
    // nc = E / L (sum of the magnitudes of the terms of E over |E|, and the
    // same for L), since the cancellation inside E carries into nc.
    const double cond_nc = 1.0 + sum_abs(e_terms) / std::abs(e) + sum_abs(l_terms) / std::abs(l);
    const double w_ref = w.rh > 0.0 ? w.nw0 : 1.0;
    const double round_w = hf_round_off_bound(std::abs(water_vapour), std::abs(water_liquid) * cond_nc,
                                              w.rh > 0.0 ? w.nw0 : 0.0, w_ref);
    const double round_f = hf_round_off_bound(std::abs(hf_vapour), std::abs(hf_liquid) * cond_nc, w.nhf, w.nhf);
    // The closure is one-sided (both residuals a little positive), with
    // residuals within round-off of zero counted as closed. In dry air the
    // solution is pure HF (x = 1) and the water residual, the absolute water
    // amount, is exactly 0: that closes the water balance exactly.
    const bool water_ok = r_w >= -round_w && r_w <= kTol;
    if (water_ok && r_f >= -round_f && r_f <= kTol && nc >= 0.0) return Eval::answer;
    rw = water - w.nw0;
    rf = hf - w.nhf;
    return Eval::go_on;
}

// Vapour-only search: secant on the energy balance in t, with the HF partial
// pressure adjusted at each trial point until the vapour holds all the HF.
HfReport vapour_only(CloudState& cs, Work& w, double t) {
    w.vs.p_water = (w.ss.y_h2o + w.ss.y_whf) * kPTotal;
    const double b = (kCpAir * w.na + kCpWater * w.nw0) * (kTRef - w.ta) - w.h0 * w.nv +
                     (w.cl * w.nl + kCpAir * w.nv) * (kTRef - w.ts) - w.q;
    for (int i = 1; i <= w.limits->secant_iterations; ++i) {
        w.report.secant_iterations = i;
        const double dt = (i % 2 == 0) ? kDtEven : kDtOdd;
        std::array<double, 2> e{};
        for (int j = 0; j < 2; ++j) {
            const double tj = (j == 0) ? t : t + dt;
            w.vs.temperature = tj + kKelvin;
            w.vs.p_hf = kPTotal * w.nhf / (w.na + w.nhf);
            double y_rest = 0.0;
            bool closed = false;
            for (int pass = 1; pass <= w.limits->pressure_passes; ++pass) {
                std::array<double, 2> g{};
                const double p = w.vs.p_hf;
                for (int k = 0; k < 2; ++k) {
                    w.vs.p_hf = (k == 0) ? p : p + kDpHf;
                    if (!call_hfspec(w)) return no_result(cs, w, HfStop::hfspec_cap);
                    y_rest = 1.0 - (w.ss.y_hf1 + w.ss.y_hf2 + w.ss.y_hf6 + w.ss.y_hf8);
                    g[static_cast<std::size_t>(k)] = vapour_hf_units(w.ss) * w.na / y_rest;
                }
                w.vs.p_hf = p;
                const double d1 = g[0] - w.nhf, d2 = g[1] - w.nhf;
                if (std::abs(d1) <= kTol) {
                    closed = true;
                    break;
                }
                if (!hf_pressure_step(w.vs.p_hf, d1, d2)) {
                    ++w.report.equal_deviation_stops;
                    closed = true;  // the passes end here, as at their bound
                    break;
                }
            }
            if (!closed) ++w.report.pass_limit_hits;
            w.y_air = y_rest;
            e[static_cast<std::size_t>(j)] = w.vs.h_assoc * w.nhf + kLatentHf * w.nl +
                                             (kCpAir * (w.na + w.nhf) + kCpWater * w.nw0) * (tj - kTRef) + b;
            if (hf_energy_closed(e[static_cast<std::size_t>(j)], b))
                return write_results(cs, w, tj, 0.0, 0.0, HfPath::vapour_only);
        }
        double t_new = 0.0;
        if (!hf_secant_step(t, e[0], e[1], dt, t_new)) return no_result(cs, w, HfStop::equal_energies);
        if (t_new == t) return write_results(cs, w, t + dt, 0.0, 0.0, HfPath::vapour_only);
        t = t_new;
    }
    return no_result(cs, w, HfStop::secant_bound);
}

}  // namespace

bool hf_newton_step(const std::array<double, 3>& rw, const std::array<double, 3>& rf, double dt,
                    double& dx, double& dtemp) {
    const double a = (rw[1] - rw[0]) / kDx, b = (rw[2] - rw[0]) / dt;
    const double c = (rf[1] - rf[0]) / kDx, d = (rf[2] - rf[0]) / dt;
    const double det = a * d - b * c;
    if (det == 0.0 || !std::isfinite(det)) return false;
    const double sx = (rf[0] * b - rw[0] * d) / det;
    const double st = (rw[0] * c - rf[0] * a) / det;
    if (!std::isfinite(sx) || !std::isfinite(st)) return false;
    dx = sx;
    dtemp = st;
    return true;
}

bool hf_secant_step(double t, double e1, double e2, double dt, double& t_new) {
    if (e2 == e1) return false;
    const double tn = t - e1 * dt / (e2 - e1);
    if (!std::isfinite(tn)) return false;
    t_new = tn;
    return true;
}

bool hf_pressure_step(double& p_hf, double d1, double d2) {
    if (d2 == d1) return false;
    const double p = p_hf - d1 * kDpHf / (d2 - d1);
    if (!std::isfinite(p)) return false;
    p_hf = p;
    return true;
}

double hf_round_off_bound(double vapour_part, double condensate_part, double reference, double scale_amount) {
    const double bound =
        kRoundOffUlps * std::numeric_limits<double>::epsilon() * (vapour_part + condensate_part + reference) / scale_amount;
    return std::isfinite(bound) && bound > 0.0 ? bound : 0.0;
}

bool hf_energy_closed(double e, double b) { return std::abs(e) <= kTol * std::abs(b); }

HfReport hf_cloud(CloudState& cs, const HfLimits& limits) {
    Work w;
    w.limits = &limits;

    // Set-up, in g, degC, cal.
    w.mc = cs.mch * 1000.0;
    w.ma = cs.air_mass * 1000.0;
    w.fl = cs.liquid_fraction;
    w.ts = cs.release_temp - kKelvin;
    w.ta = cs.ta - kKelvin;
    w.rh = cs.rel_humidity;
    w.q = cs.heat_added / 4.184;
    const bool finite = std::isfinite(w.mc) && std::isfinite(w.ma) && std::isfinite(w.fl) &&
                        std::isfinite(w.ts) && std::isfinite(w.ta) && std::isfinite(w.rh) &&
                        std::isfinite(w.q);
    if (!finite || !(cs.mch > 0.0) || !(cs.release_temp > 0.0) || !(cs.ta > 0.0))
        return no_result(cs, w, HfStop::bad_input);

    w.pw0 = w.rh / 100.0 * water_saturation_mmhg(cs.ta);
    if (!(w.pw0 < kPTotal)) return no_result(cs, w, HfStop::bad_input);
    const double yw0 = w.pw0 / kPTotal;
    const double m_air = kMwWater * yw0 + kMwAir * (1.0 - yw0);
    w.nw0 = w.ma / m_air * yw0;
    w.na = w.ma / m_air * (1.0 - yw0);
    w.nl = w.fl * w.mc / kMwHf;
    w.nv = (1.0 - w.fl) * w.mc / kMwHf;
    w.nhf = w.nl + w.nv;
    w.cl = 12.01 + 0.0164 * w.ts;
    double t = std::min((w.ts * w.mc + w.ta * w.ma) / (w.ma + w.mc) - 10.0, kTMax);

    // The released vapour, associated as at the release temperature.
    w.ss.dh_dimer = kHfDhDimer;
    w.ss.dh_hexamer = kHfDhHexamer;
    w.ss.dh_octamer = kHfDhOctamer;
    w.vs.temperature = w.ts + kKelvin;
    w.vs.p_water = 0.0;
    w.vs.p_hf = kPTotal;
    w.vs.pressure = kPTotal;
    w.ss.y_hf_apparent = 1.0;
    w.ss.speciation_mode = 0;
    if (!call_hfspec(w)) return no_result(cs, w, HfStop::hfspec_cap);
    w.h0 = w.vs.h_assoc;
    if (w.ma <= 0.1) return write_no_air(cs, w, w.ss, w.vs.z_vapour);

    // Two-phase Newton search on (x, t).
    w.ss.speciation_mode = 1;
    const bool dry = w.rh == 0.0;
    double x = dry ? 1.0 : 0.5;
    for (int i = 1; i <= limits.newton_iterations; ++i) {
        w.report.newton_iterations = i;
        const double dt = (i % 2 == 0) ? kDtEven : kDtOdd;
        const std::array<double, 3> px{x, x + kDx, x};
        const std::array<double, 3> pt{t, t, t + dt};
        std::array<double, 3> rw{}, rf{};
        for (std::size_t j = 0; j < 3; ++j) {
            double nc = 0.0;
            switch (eval_two_phase(w, px[j], pt[j], nc, rw[j], rf[j])) {
            case Eval::answer: return write_results(cs, w, pt[j], px[j], nc, HfPath::two_phase);
            case Eval::abandon: return vapour_only(cs, w, t);
            case Eval::hfspec_failed: return no_result(cs, w, HfStop::hfspec_cap);
            case Eval::go_on: break;
            }
        }
        double dx = 0.0, dtemp = 0.0;
        if (!hf_newton_step(rw, rf, dt, dx, dtemp)) {
            w.report.zero_determinant = true;
            return vapour_only(cs, w, t);
        }
        // Keep x inside 0..1 by halving the step (the loop ends at the latest
        // when dx has underflowed to 0).
        double x_new = x + dx;
        for (int h = 0; (x_new < 0.0 || x_new > 1.0) && h < 2200; ++h) {
            dx /= 2.0;
            x_new = x + dx;
        }
        if (x_new < 0.0 || x_new > 1.0) x_new = x;
        x = dry ? 1.0 : x_new;
        t = std::min(t + std::clamp(dtemp, -10.0, 10.0), kTMax);
    }
    return no_result(cs, w, HfStop::newton_bound);
}

void HFTHRM(ThermoContext&, CloudState& cs) { hf_cloud(cs, HfLimits{}); }

}  // namespace thermo
