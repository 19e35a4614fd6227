// NOX cloud model: released nitrogen tetroxide mixed with moist air.
//
// N2O4 dissociates (N2O4 = 2 NO2) and NO2 makes nitric acid with the air's
// water (3 NO2 + H2O = 2 HNO3 + NO). NOXTHRM (declared in thermo/cloudstate.h)
// finds the cloud temperature from an energy balance per kg of released
// chemical that includes the heats of both reactions, solving the two
// equilibria at every trial temperature. Everything stays gaseous.
//
// Units inside: amounts in kmol per kg of released chemical, energies in kJ
// per kg of released chemical (molar heat capacities kJ/(kmol K), reaction
// heats kJ/kmol), temperatures K, pressures Pa.
//
// Vapour-phase layout (N = 6): 1 "H2O", 2 "AIR", 3 "NOX" (N2O4), 4 "NO2",
// 5 "NTX" (NO), 6 "NAC" (HNO3); element 7 the vapour mass (kg), element 8 the
// amount (kmol). The species count is 8.
#pragma once

#include "thermo/cloudstate.h"

namespace thermo {

// Working values shared by the routines of one NOXTHRM call.
struct NoxWork {
    double a = 0.0;   // air-to-chemical mass ratio, kg/kg
    double pw = 0.0;  // water partial pressure of the ambient air, Pa
};

// Bounds of the two searches. Their tolerances and reversal limits (5 and
// 10) end every converging search long before these: over releases at
// 200..400 K into 0..1e5 kg of air per kg at 243..323 K, 0..100 % humidity,
// with heat added or drawn off, no temperature search took more than 460
// passes and no equilibrium search more than 2106. The bounds only stop a
// search that would drift on without reversing.
inline constexpr int kNoxTempMaxPasses = 100000;   // 2 K steps: 200 000 K of travel
inline constexpr int kNoxEqlMaxPasses = 1000000;   // extent steps of one equilibrium

struct NoxLimits {
    int temp_passes = kNoxTempMaxPasses;
    int eql_passes = kNoxEqlMaxPasses;
};

enum class NoxStatus {
    ok,
    no_chemical,  // MCH <= 0: the per-kg ratios do not exist
    bad_input,    // non-finite input, temperature or pressure out of range, water pressure >= P
    temp_bound,   // temperature search left the range T > 0 or used all its passes
    eql_bound,    // equilibrium search used all its passes or met an undefined quotient
    bad_state,    // the answer has no positive finite density
};


// Equilibrium constants at T (K): K1 of N2O4/NO2, K2 of the nitric acid reaction.
double nox_k1(double t);
double nox_k2(double t);

// Reaction quotients for the extents X1 (2 NO2 -> N2O4) and X2 (nitric acid):
//   m = nNO2 - 3 X2 - 2 X1, n = ntot - X2 - X1,
//   Q1 = (nN2O4 + X1) n / m^2, Q2 = 4 n X2^3 / ((nW - X2) m^3).
void NOXQ(double n_n2o4, double n_no2, double ntot, double n_w, double x2, double x1, double& q1,
          double& q2);

// Extents of both reactions at one temperature: X2 steps up from 0 by `step`
// (halved at each reversal, at most 10 reversals) until |1 - Q2/K2| <= 0.05;
// X1 solves the N2O4/NO2 equilibrium exactly for each X2. With no water X2 = 0.
// The search never lets X2 reach the water present: a step that would is not
// taken and the last evaluated pair is returned. Returns false when the
// quotient is undefined or `max_passes` passes run out.
bool NOXEQL(double& step, double n_n2o4, double n_no2, double ntot, double n_w, double k1, double k2,
            double& x2, double& x1, int max_passes = kNoxEqlMaxPasses, int* passes_used = nullptr);

// Cloud temperature T (in: start value, the release temperature; out: result)
// from the energy balance per kg of released chemical (T0 = t_release), in
// steps of 2 K from the start value, halving
// the step at each reversal (at most 5); q is the heat added per kg in kJ/kg.
// Returns ok, temp_bound when T leaves T > 0, a balance is not finite or the
// passes run out, or eql_bound when NOXEQL fails.
NoxStatus NOXTEMP(const NoxWork& work, double n_n2o4, double n_no2, double n_a, double n_w, double t_release,
                  double ta, double q, double& x1, double& x2, double& t, const NoxLimits& limits = {});

// The NOX model with its bounds; NOXTHRM is nox_cloud(ctx, cs, NoxLimits{}).
// Every status but ok leaves the cleared "no result" (cloud density 0.0).
NoxStatus nox_cloud(ThermoContext& ctx, CloudState& cs, const NoxLimits& limits);

}  // namespace thermo
