// AMATHRM: the ammonia cloud model, and AMAVLE, its ammonia-water chart.
#include "thermo/amathrm.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "props/store.h"
#include "thermo/constants.h"
#include "thermo/mixthrm.h"
#include "thermo/water.h"

namespace thermo {

namespace {

// ---------------------------------------------------------------------------
// Ammonia-water equilibrium chart, in the chart's own units.
// Rows: ammonia mass fraction of the liquid x = 0.0, 0.1, ..., 1.0.
// Columns: pressure 1, 3, 5, ..., 19 psia.
using Row = std::array<double, 10>;
using Table = std::array<Row, 11>;

// Bubble temperature, degF.
constexpr Table kBubbleTempF = {{
    /* 0.0 */ Row{  101.8,   141.5,   162.2,   176.8,   188.3,   197.8,   205.9,     213,   219.4,   225.2},
    /* 0.1 */ Row{   49.6,    87.5,   108.1,   122.5,   133.2,   142.4,   150.5,   157.9,   164.5,   170.5},
    /* 0.2 */ Row{   12.4,    50.6,    70.4,    84.1,    94.6,   103.2,   110.8,   117.7,   123.8,   129.4},
    /* 0.3 */ Row{  -16.3,    18.6,    37.6,    51.1,      61,    69.4,      77,    83.8,    89.5,    94.8},
    /* 0.4 */ Row{  -40.3,    -9.1,     8.9,    21.1,    30.8,    38.6,    45.9,    52.3,    57.8,    62.7},
    /* 0.5 */ Row{    -64,   -33.5,   -16.7,    -4.9,       4,    11.4,    18.2,    24.3,    29.5,    34.3},
    /* 0.6 */ Row{  -83.4,   -53.4,   -37.4,   -26.2,     -17,    -9.7,    -3.4,     2.1,     7.4,    12.2},
    /* 0.7 */ Row{  -95.1,   -63.9,   -48.5,   -37.9,   -29.4,   -22.5,   -16.1,   -10.4,    -5.6,    -0.8},
    /* 0.8 */ Row{  -99.6,     -71,     -56,   -45.2,   -36.8,   -30.1,   -23.8,   -18.3,   -13.5,    -9.2},
    /* 0.9 */ Row{ -102.6,   -74.7,   -60.3,   -50.1,   -42.2,   -35.5,   -29.4,     -24,   -19.3,   -15.1},
    /* 1.0 */ Row{   -105,   -77.6,   -63.1,   -52.9,   -44.8,   -38.1,   -32.4,   -27.3,   -22.7,   -18.6},
}};

// Saturated liquid enthalpy, BTU/lb.
constexpr Table kLiquidEnthalpyBtu = {{
    /* 0.0 */ Row{   69.7,   109.3,   130.1,   144.7,   156.2,   165.7,   173.8,     181,   187.5,   193.3},
    /* 0.1 */ Row{  -16.6,    21.8,    42.7,    57.3,    68.4,    77.8,      86,    93.5,   100.3,   106.4},
    /* 0.2 */ Row{  -85.7,   -46.7,   -26.3,   -12.3,    -1.3,     7.5,    15.4,    22.6,    28.9,    34.7},
    /* 0.3 */ Row{ -141.8,  -106.1,   -86.8,   -72.8,   -62.5,   -53.8,   -45.9,   -38.9,   -32.9,   -27.3},
    /* 0.4 */ Row{ -182.2,  -150.4,  -131.8,  -119.4,  -109.3,  -101.3,   -93.7,     -87,   -81.3,   -76.1},
    /* 0.5 */ Row{ -208.6,  -177.1,  -159.7,  -147.6,  -138.4,  -130.7,  -123.7,  -117.4,    -112,    -107},
    /* 0.6 */ Row{ -219.8,  -190.4,  -174.1,  -162.5,  -153.2,  -145.5,  -139.1,  -133.4,  -127.8,  -122.6},
    /* 0.7 */ Row{ -217.6,  -185.6,  -169.5,  -158.5,  -149.7,  -142.4,  -135.8,  -129.8,  -124.6,    -120},
    /* 0.8 */ Row{ -200.9,  -169.9,  -153.4,  -143.9,  -134.3,  -127.1,  -120.5,  -114.8,  -109.8,  -104.9},
    /* 0.9 */ Row{ -176.7,  -146.2,    -131,  -120.1,  -111.7,  -104.6,   -98.1,   -92.3,   -87.3,   -82.8},
    /* 1.0 */ Row{   -146,  -117.6,  -102.4,   -91.6,   -83.1,   -75.9,   -69.8,   -64.3,   -59.5,     -55},
}};

// Saturated vapour enthalpy, BTU/lb.
constexpr Table kVapourEnthalpyBtu = {{
    /* 0.0 */ Row{   1105,    1122,  1130.6,  1136.4,    1141,  1144.8,  1147.9,  1150.6,  1152.9,    1155},
    /* 0.1 */ Row{    678,     696,     712,     726,     738,   748.1,   756.9,   764.8,     772,   778.4},
    /* 0.2 */ Row{  586.2,   598.5,   609.4,   618.8,   626.7,   633.3,   639.1,   643.1,   649.2,   653.8},
    /* 0.3 */ Row{    551,   557.6,   567.2,   574.8,   581.2,   586.3,   590.7,   594.5,   597.8,     601},
    /* 0.4 */ Row{    539,   543.7,     548,   552.3,   556.7,   561.3,   565.4,   568.8,   571.5,   573.9},
    /* 0.5 */ Row{    522,   528.6,   534.4,   539.4,   543.6,   547.3,   550.4,   552.8,   554.5,   556.3},
    /* 0.6 */ Row{  510.9,   517.7,   523.7,   528.6,   532.6,   535.6,   538.2,   540.6,   542.8,   544.9},
    /* 0.7 */ Row{  505.5,   513.3,   518.1,   522.3,   525.9,   528.9,   531.5,   533.8,   535.8,   537.6},
    /* 0.8 */ Row{  501.2,   509.1,   514.1,   518.4,     522,   524.9,   527.3,   529.4,   531.2,   532.8},
    /* 0.9 */ Row{  496.2,   506.2,   511.9,   515.9,   519.1,   521.8,   524.1,   526.3,   528.3,   530.1},
    /* 1.0 */ Row{  490.7,   503.2,   510.4,   514.6,   517.8,   520.4,   522.6,   524.5,   526.1,   527.6},
}};

// Ammonia in the vapour, percent by mass.
constexpr Table kVapourAmmoniaPct = {{
    /* 0.0 */ Row{      0,       0,       0,       0,       0,       0,       0,       0,       0,       0},
    /* 0.1 */ Row{     83,    79.9,   77.54,   76.48,   74.72,   73.62,   72.72,   71.87,   71.07,   70.34},
    /* 0.2 */ Row{     96,      95,   93.97,   93.33,   92.77,   92.21,   91.81,   91.45,   91.07,   90.69},
    /* 0.3 */ Row{   99.5,   99.18,   98.85,   98.42,   98.25,   98.04,   97.89,   97.75,    97.6,   97.47},
    /* 0.4 */ Row{  99.99,   99.93,   99.86,   99.83,   99.78,   99.71,   99.64,   99.58,   99.52,   99.47},
    /* 0.5 */ Row{    100,   99.98,   99.96,   99.93,   99.91,   99.89,   99.89,   99.88,   99.88,   99.87},
    /* 0.6 */ Row{    100,   99.99,   99.99,   99.99,   99.98,   99.98,   99.97,   99.97,   99.96,   99.96},
    /* 0.7 */ Row{    100,     100,     100,     100,     100,     100,   99.99,   99.99,   99.99,   99.99},
    /* 0.8 */ Row{    100,     100,     100,     100,     100,     100,     100,     100,   99.99,   99.99},
    /* 0.9 */ Row{    100,     100,     100,     100,     100,     100,     100,     100,     100,     100},
    /* 1.0 */ Row{    100,     100,     100,     100,     100,     100,     100,     100,     100,     100},
}};

// Chart units to SI, applied once on the way out.
constexpr double kPaPerPsia = 6894.8;          // [Pa/psia]
constexpr double kJPerKgPerBtuPerLb = 2325.9632;  // [J/kg per BTU/lb]
constexpr double kRankineOffset = 459.67;       // degF to degR
constexpr double kKelvinPerRankine = 1.0 / 1.8;

// The chart's tables in the order they are interpolated.
constexpr std::array<const Table*, 4> kTables = {&kBubbleTempF, &kLiquidEnthalpyBtu,
                                                 &kVapourEnthalpyBtu, &kVapourAmmoniaPct};

// The quadratic a + b s + c s^2 through (s[0], v[0]), (s[1], v[1]),
// (s[2], v[2]), evaluated at `at` by Horner's rule.
double quadratic(const std::array<double, 3>& s, const std::array<double, 3>& v, double at) {
    const double d01 = (v[1] - v[0]) / (s[1] - s[0]);
    const double d12 = (v[2] - v[1]) / (s[2] - s[1]);
    const double c = (d12 - d01) / (s[2] - s[0]);
    const double b = d01 - c * (s[0] + s[1]);
    const double a = v[0] - b * s[0] - c * s[0] * s[0];
    return a + at * (b + c * at);
}

// Constants of the ammonia model.
constexpr double kAirHeatCapacity = 1010.0;          // [J/(kg K)] dry air, h = 1010 T
constexpr double kMinCondensablePressure = 5500.0;   // [Pa] below it the chart is not used
constexpr double kCondensationTolerance = 0.01;      // relative enthalpy and vapour composition
constexpr double kTemperatureTolerance = 0.1;        // [K] temperature search

// Water vapour enthalpy of the dry temperature search, J/kg.
double water_vapour_enthalpy(double t) { return 2502000.0 + 1800.0 * (t - kWaterTriplePoint); }

void hand_over_to_generic(ThermoContext& ctx, CloudState& cs) { MIXTHRM(ctx, "AMA", cs); }

}  // namespace

void AMAVLE(double p, double x, double& t, double& h_liquid, double& h_vapour, double& y,
            std::int32_t& range_flag) {
    const double p_psia = p / kPaPerPsia;
    const double u = 10.0 * x;
    range_flag = (p_psia < 0.8 || p_psia > 20.0) ? 1 : 0;

    // Composition window: the row nearest u (half rounds up) in the middle,
    // kept inside the chart.
    int r0 = 0;
    if (std::isfinite(u)) {
        double nearest = std::trunc(u);
        if (u - nearest >= 0.5) nearest += 1.0;
        r0 = static_cast<int>(std::clamp(nearest - 1.0, 0.0, 8.0));
    }
    std::array<double, 3> u_nodes{};
    for (int m = 0; m < 3; ++m) {
        u_nodes[m] = r0 + m;
        if (u_nodes[m] == 0.0) u_nodes[m] = 0.001;
    }

    // Pressure window: columns c0 .. c0 + 2, c0 = (k + 2) / 2 - 2 with k the
    // integer part of the pressure in psia, kept inside the chart.
    int c0 = 0;
    if (std::isfinite(p_psia)) {
        const int k = static_cast<int>(std::clamp(std::trunc(p_psia), -100.0, 100.0));
        c0 = std::clamp((k + 2) / 2 - 2, 0, 7);
    }
    std::array<double, 3> p_nodes{};
    for (int j = 0; j < 3; ++j) p_nodes[j] = 2.0 * (c0 + j + 1) - 1.0;

    std::array<double, 4> result{};
    for (std::size_t n = 0; n < kTables.size(); ++n) {
        const Table& table = *kTables[n];
        std::array<double, 3> at_u{};
        for (int j = 0; j < 3; ++j) {
            const std::array<double, 3> v = {table[r0][c0 + j], table[r0 + 1][c0 + j],
                                             table[r0 + 2][c0 + j]};
            at_u[j] = quadratic(u_nodes, v, u);
        }
        result[n] = quadratic(p_nodes, at_u, p_psia);
    }

    t = (result[0] + kRankineOffset) * kKelvinPerRankine;
    h_liquid = result[1] * kJPerKgPerBtuPerLb;
    h_vapour = result[2] * kJPerKgPerBtuPerLb;
    y = std::max(result[3], 0.0) / 100.0;
}

void AMATHRM(ThermoContext& ctx, CloudState& cs) {
    clear_results(cs);
    // Dry or absent air: no aqueous aerosol.
    if (!(cs.rel_humidity > 0.0) || !(cs.air_mass > 0.0)) {
        hand_over_to_generic(ctx, cs);
        return;
    }
    const double p = ctx.ambient_pressure;
    const double mw_g = props::CHMMW(ctx.props, "AMA");
    // Without a molecular weight the generic model reports no result.
    if (mw_g == 0.0) {
        hand_over_to_generic(ctx, cs);
        return;
    }
    const double mw = mw_g / 1000.0;  // kg/mol

    // Split the moist air into dry air and water vapour.
    const double p_sat = water_pressure_antoine(cs.ta);
    const double p_w = cs.rel_humidity / 100.0 * p_sat;
    // Water vapour at or above the ambient pressure leaves no dry air: the
    // humidity ratio has no value and there is no state.
    if (!(p_w < p)) return;
    const double humidity = kMolarMassWater * p_w / ((p - p_w) * kMolarMassAir);
    const double dry_air = cs.air_mass / (humidity + 1.0);
    const double water = humidity * dry_air;
    // Air too cold to hold any water (the correlation underflows) is dry.
    if (!(water > 0.0)) {
        hand_over_to_generic(ctx, cs);
        return;
    }
    const double n_a = dry_air / kMolarMassAir;
    const double n_c = cs.mch / mw;
    const double n_w = water / kMolarMassWater;

    // The cloud temperature starts at the dew point of the mixture's water.
    const double p_mix_water = p * n_w / (n_a + n_w + n_c);
    double t = water_dew_point_antoine(p_mix_water);

    // Reference enthalpies from the chart: water vapour at its partial
    // pressure, liquid and vapour ammonia at the ambient pressure.
    double t_chart = 0.0, h_l = 0.0, h_v = 0.0, y = 0.0;
    std::int32_t range = 0;
    AMAVLE(p_mix_water, 0.0, t_chart, h_l, h_v, y, range);
    const double h_water_vapour = h_v;
    AMAVLE(p, 1.0, t_chart, h_l, h_v, y, range);
    const double h_ammonia_liquid = h_l;
    const double h_ammonia_vapour = h_v;

    const double h_target = ((1.0 - cs.liquid_fraction) * h_ammonia_vapour +
                             cs.liquid_fraction * h_ammonia_liquid) *
                                cs.mch +
                            cs.ta * dry_air * kAirHeatCapacity + water * h_water_vapour +
                            cs.heat_added;

    // Condensable vapours too dilute for the chart.
    const double p_condensable = (n_c + n_w) * p / (n_c + n_a + n_w);
    if (p_condensable < kMinCondensablePressure) {
        hand_over_to_generic(ctx, cs);
        return;
    }

    AMAVLE(p_condensable, 0.0, t_chart, h_l, h_v, y, range);
    double h_all_vapour = (cs.mch + water) * h_v + t * dry_air * kAirHeatCapacity;

    double liquid_share = 0.0;  // L: share of the ammonia that is liquid
    double water_liquid = 0.0;  // W: share of the water that is liquid
    const bool condenses = h_all_vapour > h_target;
    if (condenses) {
        // Part of the vapour condenses: bisection on L, refining the vapour
        // composition estimate Y towards the chart's as the balance closes.
        double y_est = 1.0;
        double lower = 0.0;
        double upper = 1.0;
        for (int pass = 1; pass <= kAmaCondensationPasses; ++pass) {
            liquid_share = (lower + upper) / 2.0;
            // The water that vapour of composition Y cannot hold, kept within
            // 0..1 (for Y well below 1 the balance would make it negative).
            water_liquid =
                (water - (1.0 - liquid_share) * (1.0 - y_est) * cs.mch / y_est) / water;
            water_liquid = std::clamp(water_liquid, 0.0, 1.0);
            const double liquid_ammonia = cs.mch * liquid_share;
            const double liquid_mass = water_liquid * water + liquid_ammonia;
            const double x_liquid =
                liquid_mass > 0.0 ? std::clamp(liquid_ammonia / liquid_mass, 0.0, 1.0) : 0.0;

            const double n_cv = cs.mch * (1.0 - liquid_share) / mw;
            const double n_wv = (1.0 - water_liquid) * water / kMolarMassWater;
            const double p_vapour = p * (n_cv + n_wv) / (n_cv + n_wv + n_a);
            if (p_vapour < kMinCondensablePressure) {
                hand_over_to_generic(ctx, cs);
                return;
            }
            AMAVLE(p_vapour, x_liquid, t, h_l, h_v, y, range);
            const double h = ((1.0 - liquid_share) * cs.mch + (1.0 - water_liquid) * water) * h_v +
                             (liquid_share * cs.mch + water_liquid * water) * h_l +
                             t * dry_air * kAirHeatCapacity;
            if (pass == kAmaCondensationPasses) break;
            if (std::fabs(h - h_target) <= std::fabs(kCondensationTolerance * h_target)) {
                if (std::fabs(y_est - y) < kCondensationTolerance) break;
                y_est = (9.0 * y_est + y) / 10.0;
            }
            if (h > h_target) {
                lower = liquid_share;
            } else {
                upper = liquid_share;
            }
        }
    } else {
        // Nothing condenses: relative-step search on the temperature.
        double s = 0.05;
        bool overshot = false;
        for (int pass = 0;; ++pass) {
            if (pass == kAmaTemperaturePasses) return;  // no result
            const double t_prev = t;
            if (h_all_vapour > h_target) {
                s /= 2.0;
                overshot = true;
                t = t_prev - s * t_prev;
            } else {
                if (overshot) s /= 2.0;
                t = t_prev + s * t_prev;
            }
            if (std::fabs(t - t_prev) < kTemperatureTolerance) break;
            h_all_vapour = water_vapour_enthalpy(t) * water +
                           props::HVAP(ctx.props, "AMA", t) * cs.mch +
                           t * dry_air * kAirHeatCapacity;
        }
    }

    // Results.
    cs.cloud_temp = t;
    if (condenses) {
        cs.liquid[3] = cs.mch * liquid_share + water * water_liquid;
        if (cs.liquid[3] != 0.0) {
            cs.liquid[0] = water * water_liquid / cs.liquid[3];
            cs.liquid[1] = 0.0;
            cs.liquid[2] = cs.mch * liquid_share / cs.liquid[3];
            cs.liquid[4] = cs.mch * liquid_share / mw + water_liquid * water / kMolarMassWater;
        }
    }
    cs.vapour[3] = (1.0 - liquid_share) * cs.mch + (1.0 - water_liquid) * water + dry_air;
    cs.vapour[4] = (1.0 - liquid_share) * n_c + (1.0 - water_liquid) * n_w + n_a;
    cs.cloud_volume = cs.vapour[4] * t * kGasConstant / p;
    cs.cloud_density = (cs.vapour[3] + cs.liquid[3]) / cs.cloud_volume;
    cs.species_count = 3;
    cs.species[0] = "H2O";
    cs.species[1] = "AIR";
    cs.species[2] = "AMA";
    cs.vapour[0] = (1.0 - water_liquid) * water / cs.vapour[3];
    cs.vapour[1] = dry_air / cs.vapour[3];
    cs.vapour[2] = (1.0 - liquid_share) * cs.mch / cs.vapour[3];
}

}  // namespace thermo
