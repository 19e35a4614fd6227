// HF cloud model: released hydrogen fluoride mixed with moist air at 760 mmHg.
//
// HFTHRM (declared in thermo/cloudstate.h) looks for the cloud first as vapour
// plus droplets of an aqueous HF solution (a Newton search on the water and HF
// mass balances over the solution's HF mole fraction x and the temperature t),
// and, when that search keeps meeting impossible states, as vapour only (a
// secant search on the energy balance). Internally masses are g, temperatures
// degC, energies cal, amounts mol; the results are converted back to SI.
//
// This header exposes the search with its bounds and the few arithmetic steps
// that carry a guard, so that each can be exercised alone.
#pragma once

#include <array>

#include "thermo/cloudstate.h"
#include "thermo/hfspec.h"

namespace thermo {

// Bounds of the searches. The defaults are the model's; tests lower them to
// reach each bound.
struct HfLimits {
    int newton_iterations = 30;    // two-phase Newton iterations
    int failure_limit = 20;        // impossible trial states tolerated before going vapour-only
    int secant_iterations = 100;   // vapour-only secant iterations
    int pressure_passes = 10;      // HF partial-pressure passes per vapour-only trial point
    int hfspec_max_passes = kHfspecMaxPasses;
};

// How a call ended.
enum class HfPath {
    two_phase,    // vapour + aqueous HF aerosol
    vapour_only,  // vapour only (secant search)
    no_air,       // 0.1 g of air or less: the released HF alone
    no_result,    // cleared results (thermo::clear_results)
};

enum class HfStop {
    none,              // an answer was found
    bad_input,         // MCH <= 0, non-finite input, or ambient water pressure >= 760 mmHg
    newton_bound,      // two-phase search used all its iterations
    secant_bound,      // vapour-only search used all its iterations
    equal_energies,    // vapour-only secant met E2 = E1
    hfspec_cap,        // HFSPEC (or its equation of state) found no converged vapour
    bad_state,         // the answer gave a non-positive vapour mass or volume
};

struct HfReport {
    HfPath path = HfPath::no_result;
    HfStop stop = HfStop::none;
    int newton_iterations = 0;      // two-phase iterations begun
    int failures = 0;               // impossible trial states counted
    bool zero_determinant = false;  // the two-phase search ended on a singular Jacobian
    int secant_iterations = 0;      // vapour-only iterations begun
    int pass_limit_hits = 0;        // trial points whose pressure passes ran out
    int equal_deviation_stops = 0;  // pressure passes ended on d2 = d1
};

// The HF model with its bounds; HFTHRM is hf_cloud(cs, HfLimits{}).
HfReport hf_cloud(CloudState& cs, const HfLimits& limits);

// Newton step of the two-phase search from the residuals at (x, t) [0],
// (x + 0.02, t) [1] and (x, t + dt) [2]. Returns false when the Jacobian
// determinant is zero or the step is not finite (the search then goes on as
// vapour only).
bool hf_newton_step(const std::array<double, 3>& rw, const std::array<double, 3>& rf, double dt,
                    double& dx, double& dtemp);

// Secant step of the vapour-only search: t_new = t - E1 dt/(E2 - E1). Returns
// false when E2 = E1 or the step is not finite ("no result").
bool hf_secant_step(double t, double e1, double e2, double dt, double& t_new);

// HF partial-pressure correction of a vapour-only pass: p -= d1 0.02/(d2 - d1).
// Returns false, leaving p, when d2 = d1 or the step is not finite (the passes
// then end as when their bound is reached).
bool hf_pressure_step(double& p_hf, double d1, double d2);

// Units of round-off within which a balance residual of the two-phase search
// counts as zero.
inline constexpr double kRoundOffUlps = 16384.0;

// Round-off bound of a relative balance residual (W - W0) / A: kRoundOffUlps
// x DBL_EPSILON x (vapour part + condensate part + reference amount W0) / A,
// all magnitudes (the condensate part already weighted by the condition of
// its energy balance). 0 when not finite. A two-phase trial point is the
// answer when both residuals lie in [-bound, 0.01] and the condensate is not
// negative: the branch (two-phase, vapour only, no result) no longer depends
// on the last bits of the inputs.
double hf_round_off_bound(double vapour_part, double condensate_part, double reference, double scale_amount);

// Energy closure of the vapour-only search, |E/B| <= 0.01 written as
// |E| <= 0.01 |B| so that B = 0 needs no division (only E = 0 then closes).
bool hf_energy_closed(double e, double b);

}  // namespace thermo
