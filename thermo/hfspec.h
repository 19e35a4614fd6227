// Hydrogen fluoride vapour: association equilibria (HFSPEC), the Peng-Robinson
// fugacity coefficient and compressibility of an HF/water/air vapour (HFPREOS)
// and the largest real root of a cubic (CUBIC).
//
// HF vapour associates into a dimer, a hexamer and an octamer, and forms a 1:1
// complex with water. For a given temperature, total pressure, HF partial
// pressure (all HF-bearing molecules together) and water partial pressure
// (free water plus complex), HFSPEC finds the monomer fugacity and from it the
// true mole fractions of the six species, the mean number of HF units per
// HF-bearing molecule and the mean association enthalpy per mole of HF units.
//
// Units: temperature K, pressures mmHg in the records (atm inside), enthalpies
// cal/mol. The two records are owned by the caller (HFTHRM) and passed by
// reference; nothing else persists between calls.
#pragma once

#include <array>
#include <cstdint>

namespace thermo {

// HF vapour state.
struct HfVapourState {
    double temperature = 0.0;  // K, set by the caller
    double pressure = 0.0;     // total pressure, mmHg, set by the caller
    double p_hf = 0.0;         // partial pressure of all HF-bearing molecules, mmHg
    double p_water = 0.0;      // total water partial pressure (free + complex), mmHg
    double phi_hf = 0.0;       // fugacity coefficient of HF (HFPREOS)
    double h_assoc = 0.0;      // mean association enthalpy, cal per mol of HF units (HFSPEC)
    double n_assoc = 0.0;      // mean HF units per HF-bearing molecule (HFSPEC)
    double f_monomer = 0.0;    // monomer fugacity, atm (HFSPEC)
    double z_vapour = 0.0;     // compressibility factor of the vapour (HFPREOS)
};

// HF species state.
struct HfSpeciesState {
    double dh_dimer = 0.0;    // cal/mol, set by the caller (-12775.229)
    double dh_hexamer = 0.0;  // cal/mol (-41927.496)
    double dh_octamer = 0.0;  // cal/mol (-50120.984)
    double y_hf1 = 0.0;       // true mole fractions, written by HFSPEC
    double y_hf2 = 0.0;
    double y_hf6 = 0.0;
    double y_hf8 = 0.0;
    double y_whf = 0.0;       // HF-water complex
    double y_h2o = 0.0;       // free water vapour
    std::int32_t speciation_mode = 0;  // 1 = mixture mode, anything else = pure-HF mode
    double y_hf_apparent = 0.0;        // apparent HF mole fraction for the pure-HF mode
};

// Association enthalpies the HF cloud model hands to HFSPEC, cal/mol.
inline constexpr double kHfDhDimer = -12775.229;
inline constexpr double kHfDhHexamer = -41927.496;
inline constexpr double kHfDhOctamer = -50120.984;

// Bound on the half-Newton passes of HFSPEC. Over 150..450 K, 1e-3..760 mmHg
// of HF and 0..760 mmHg of water, in both modes, every state converges within
// 176 passes (the slowest are strongly associated, cold states, where each
// half step shrinks f by about 1/16); the bound is far above that, so it
// changes no converging case and only ends a stalled or cycling search.
inline constexpr int kHfspecMaxPasses = 10000;

// Largest real root of z^3 + c[0] z^2 + c[1] z + c[2] = 0 (Cardano for one
// real root, the trigonometric form for three; the real cube root is taken as
// |v|^0.33333334 with the sign of v, pi as 3.14159, as the model was fitted).
void CUBIC(const std::array<double, 3>& coefficients, double& root);

// Peng-Robinson fugacity coefficient of HF (phi_hf) and compressibility factor
// (z_vapour) of a vapour of HF (y = p_hf/pressure), water (p_water/pressure)
// and air (the rest), from temperature and pressure of `vs`. Component data
// (Tc K, Pc atm, acentric factor): HF 461.0, 64.1, 0.376; water 647.1, 217.6,
// 0.344; air 132.2, 37.0, 0.036; no binary interaction parameters.
// Returns false, leaving phi_hf = z_vapour = 0, when the state has no valid
// vapour root (B <= 0, z <= B, z <= 0.4142 B or a non-finite result).
bool HFPREOS(HfVapourState& vs);

// Association equilibria at the state of `vs`: calls HFPREOS, then solves for
// the monomer fugacity f by half Newton steps from f = 0.8 p_hf until the
// relative change is at most 1e-4; writes f_monomer, the six mole fractions,
// n_assoc and h_assoc. Mixture mode (speciation_mode 1): the HF-bearing
// molecules make up p_hf/pressure of the vapour. Pure-HF mode (any other
// value): y1 + 2y2 + 6y6 + 8y8 = Y (1 + y2 + 5y6 + 7y8), Y = y_hf_apparent.
// Returns false (the caller reports "no result") when HFPREOS fails, when a
// pass meets f = 0, a zero or non-finite derivative or a non-finite step, or
// when `max_passes` passes end without convergence; the outputs are then
// not meaningful. `passes_used`, when given, receives the number of passes.
bool HFSPEC(HfVapourState& vs, HfSpeciesState& ss, int max_passes = kHfspecMaxPasses,
            int* passes_used = nullptr);

}  // namespace thermo
