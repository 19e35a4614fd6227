// Fluorine cloud model: released fluorine gas (with a released nitrogen mass)
// mixed with moist air at the ambient pressure; no reactions, no heat added.
//
// F2N2AIR (declared in thermo/cloudstate.h) finds the cloud temperature from
// an enthalpy balance: it tries the temperatures that separate the phase
// regimes (373.2 K, 273.2 K with liquid water, 273.2 K with ice, the boiling
// point of fluorine) and bisects inside the regime that holds the answer.
// Water may stay vapour, condense or freeze; fluorine condenses below its
// boiling point.
//
// Species (N = 4): 1 "H2O", 2 "AIR", 3 the chemical code, 4 "N2 ". Phase
// arrays: elements 1..4 mass fractions, 5 the phase mass (kg), 6 its amount
// (kmol). Masses kg, temperatures K, pressures Pa, specific enthalpies J/kg.
#pragma once

#include "thermo/cloudstate.h"

namespace thermo {

// Fluorine property set, J/kg (T in K). References: air at 273.2 K; liquid
// water at 273.2 K for h_vapour, h_water, h_ice; liquid fluorine at 84 K for
// h_f2_gas, h_f2_liquid. The powers of 273.2 are taken as T^2 = 74638.25,
// T^3 = 74638.25 x 273.2, T^4 = 74638.25^2, and at 373.2 K T^2 = 139278.25
// (T^3 = T^2 x T, T^4 = (T^2)^2 likewise), as the model's tables were made.
double f2_h_air(double t);      // 1058 dT - 0.1858 dT^2 + 2.8703333e-4 dT^3 - 9.9325e-8 dT^4
double f2_h_vapour(double t);   // 1790 dT + 0.0534 dT^2 + 1.9526666e-4 dT^3 - 4.9925e-8 dT^4 + 2.5e6
double f2_h_water(double t);    // 5420 dT - 6.405 dT^2 + 6.6066664e-3 dT^3
double f2_h_ice(double t);      // 3.671 T^2 + 98.85 T - 634900
double f2_h_f2_gas(double t);   // 611.1 dT + 0.4812 dT^2 - 3.1696667e-4 dT^3 + 7.9225e-8 dT^4 + 173000 (from 84 K)
double f2_h_f2_liquid(double t);  // 1087 dT + 0.895 dT^2 (from 84 K)
double f2_p_sat_water(double t);  // Pa, exp(25.771 - 5288.39/T), over liquid water
double f2_p_sat_ice(double t);    // Pa, exp(28.8078 - 6118.05/T), over ice
double f2_p_sat_f2(double t);     // Pa, exp(20.484 - 762.2/(T + 0.04)), over liquid fluorine
double f2_t_boil(double p);       // K, 762.2/(20.484 - ln P) - 0.04

// Water vapour that saturates the other gases (their mass "carrier_water_eq"
// = sum of m_i 18.01/M_i, kg) at water pressure p and total pressure P:
// m_v = carrier_water_eq p/(P - p). Returns false when P - p <= 0.
bool f2_saturation_vapour(double carrier_water_eq, double p, double pressure, double& m_v);

// Liquid water of a cloud whose liquid water and ice coexist at 273.2 K:
//   m_l = (H_in - (h_vapour - h_ice) m_v - m_w h_ice - m_n h_air - m_c h_f2_gas - m_da h_air)
//         / (h_water - h_ice),
// all enthalpies at 273.2 K. Returns false when h_water = h_ice.
bool f2_coexisting_liquid(double h_in, double m_w, double m_v, double m_n, double m_c, double m_da,
                          double h_vapour, double h_ice, double h_water, double h_air, double h_f2_gas,
                          double& m_l);

// The stage that ended a call.
enum class F2Stage {
    no_air,     // air mass exactly 0: the release itself
    wet,        // C: bisection between 273.2 and 373.2 K, liquid water only
    coexist,    // D: 273.2 K with liquid water and ice
    ice,        // E: bisection between the fluorine boiling point and 273.2 K, ice
    fluorine,   // F: bisection between 53.5 K and the boiling point, ice and liquid fluorine
    too_hot,    // A: the mixture would be hotter than 373.2 K ("no result")
    guard,      // P - p <= 0, h_water = h_ice, a bad input or a non-positive gas volume ("no result")
};

struct F2Report {
    F2Stage stage = F2Stage::guard;
    int evaluations = 0;  // bisection midpoints evaluated
};

// The fluorine model; F2N2AIR is f2_cloud(ctx, cs). "No result" leaves the
// cleared state of every cloud model (thermo::clear_results); the report
// says at which stage the search stopped.
F2Report f2_cloud(ThermoContext& ctx, CloudState& cs);

}  // namespace thermo
