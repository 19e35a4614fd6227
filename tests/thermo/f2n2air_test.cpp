// Fluorine cloud model: the property set against known values, every stage
// of the search against the mass, energy and phase balances, the nitrogen
// terms, and the guards.
#include "thermo/f2n2air.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "props/store.h"
#include "thermo/cloudstate.h"
#include "mixture_test_util.h"

namespace {

using thermo::CloudState;
using thermo::F2Stage;

TEST(FluorineProperties, ReferenceStatesLatentHeatsAndSlopes) {
    // Zero at the reference states; latent heats of water (2.5 MJ/kg, fusion
    // 334 kJ/kg) and fluorine (173 kJ/kg at 84 K) in the offsets.
    EXPECT_EQ(thermo::f2_h_air(273.2), 0.0);
    EXPECT_EQ(thermo::f2_h_water(273.2), 0.0);
    EXPECT_EQ(thermo::f2_h_vapour(273.2), 2.5e6);
    EXPECT_EQ(thermo::f2_h_f2_liquid(84.0), 0.0);
    EXPECT_EQ(thermo::f2_h_f2_gas(84.0), 173000.0);
    EXPECT_NEAR(thermo::f2_h_ice(273.2), -334000.0, 1500.0);
    // Specific heats (J/(kg K)) from the slopes: air and water vapour at
    // 300 K, ice at 250 K, fluorine gas at 200 K. (The liquid water and
    // liquid fluorine fits give about 3360 and 1230 J/(kg K), some 20 % under
    // the handbook values; the model is used as fitted.)
    struct Slope {
        const char* what;
        double (*h)(double);
        double t, cp, rel;
    };
    const Slope slopes[] = {
        {"air", thermo::f2_h_air, 300.0, 1005.0, 0.02},
        {"water vapour", thermo::f2_h_vapour, 300.0, 1865.0, 0.03},
        {"ice", thermo::f2_h_ice, 250.0, 1930.0, 0.05},
        {"fluorine gas", thermo::f2_h_f2_gas, 200.0, 770.0, 0.05},
    };
    for (const Slope& s : slopes) {
        const double cp = (s.h(s.t + 0.5) - s.h(s.t - 0.5));
        EXPECT_NEAR(cp, s.cp, s.rel * s.cp) << s.what;
    }
    // Saturation: 3169 Pa over water at 298.15 K; water and ice meet at
    // 273.2 K (611 Pa); fluorine boils at 85.0 K and the boiling point inverts
    // the vapour pressure.
    EXPECT_NEAR(thermo::f2_p_sat_water(298.15), 3169.0, 0.04 * 3169.0);
    EXPECT_NEAR(thermo::f2_p_sat_water(273.2), 611.0, 5.0);
    EXPECT_NEAR(thermo::f2_p_sat_ice(273.2), thermo::f2_p_sat_water(273.2), 0.05);
    EXPECT_NEAR(thermo::f2_t_boil(101325.0), 85.0, 0.1);
    for (double p : {5.0e4, 101325.0, 2.0e5}) {
        EXPECT_NEAR(thermo::f2_p_sat_f2(thermo::f2_t_boil(p)), p, 1e-9 * p);
    }
}

struct In {
    double mch, trel, air, ta, rh;
};

std::string describe(const In& in, double n2) {
    return testing::PrintToString(std::array<double, 6>{in.mch, in.trel, in.air, in.ta, in.rh, n2});
}

struct FluorineCloud : ::testing::Test {
    props::PropertyStore store;
    thermo::ThermoContext ctx{store};

    CloudState make(const In& in) const {
        CloudState cs;
        cs.code = "FXX";
        cs.mch = in.mch;
        cs.release_temp = in.trel;
        cs.air_mass = in.air;
        cs.ta = in.ta;
        cs.rel_humidity = in.rh;
        return cs;
    }
};

// Ambient dry air and water (kg).
void ambient(const In& in, double p, double& m_da, double& m_w) {
    const double y = in.rh / 100.0 * std::exp(25.771 - 5288.39 / in.ta) / p;
    m_da = (1.0 - y) * in.air / ((18.01 / 28.85 - 1.0) * y + 1.0);
    m_w = in.air - m_da;
}

struct StageCase {
    In in;
    F2Stage stage;
};

const StageCase kStages[] = {
    // C: fluorine near ambient into warm air; saturated or not.
    {{1.0, 288.0, 10.0, 298.15, 50.0}, F2Stage::wet},
    {{1.0, 200.0, 10.0, 298.15, 100.0}, F2Stage::wet},
    {{1.0, 300.0, 100.0, 313.15, 100.0}, F2Stage::wet},
    {{1.0, 288.0, 0.01, 243.15, 100.0}, F2Stage::wet},
    // D: liquid water and ice at 273.2 K.
    {{1.0, 85.0, 1.0, 313.15, 100.0}, F2Stage::coexist},
    {{1.0, 200.0, 1.0, 298.15, 100.0}, F2Stage::coexist},
    // E: ice below 273.2 K.
    {{1.0, 85.0, 1.0, 298.15, 50.0}, F2Stage::ice},
    {{1.0, 85.0, 0.01, 243.15, 100.0}, F2Stage::ice},
    {{1.0, 100.0, 0.3, 263.15, 0.0}, F2Stage::ice},
    // F: liquid fluorine below its boiling point.
    {{1.0, 60.0, 0.01, 298.15, 100.0}, F2Stage::fluorine},
    {{1.0, 60.0, 0.1, 243.15, 30.0}, F2Stage::fluorine},
};

TEST_F(FluorineCloud, EveryStageClosesItsBalances) {
    for (double n2 : {0.0, 0.3}) {
        ctx.nitrogen_mass = n2;
        for (const StageCase& c : kStages) {
            SCOPED_TRACE(describe(c.in, n2));
            CloudState cs = make(c.in);
            thermo::clear_results(cs);
            const thermo::F2Report r = thermo::f2_cloud(ctx, cs);
            // Released nitrogen moves some clouds into the next regime.
            if (n2 == 0.0) {
                ASSERT_EQ(r.stage, c.stage);
            } else {
                ASSERT_NE(r.stage, F2Stage::guard);
                ASSERT_NE(r.stage, F2Stage::too_hot);
            }
            const double p = ctx.ambient_pressure, t = cs.cloud_temp;
            double m_da = 0.0, m_w = 0.0;
            ambient(c.in, p, m_da, m_w);
            const double total = c.in.mch + n2 + c.in.air;

            // Species and layout.
            EXPECT_EQ(cs.species_count, 4);
            const std::array<std::string, 10> codes{"H2O", "AIR", "FXX", "N2 ", "   ",
                                                    "   ", "   ", "   ", "   ", "   "};
            EXPECT_EQ(cs.species, codes);
            // Mass: density x volume, and each substance over its phases.
            EXPECT_NEAR(cs.cloud_density * cs.cloud_volume, total, 1e-12 * total);
            const double m_g = cs.vapour[4];
            EXPECT_NEAR(cs.vapour[0] + cs.vapour[1] + cs.vapour[2] + cs.vapour[3], 1.0, 1e-12);
            EXPECT_NEAR(cs.vapour[1] * m_g, m_da, 1e-12);
            EXPECT_NEAR(cs.vapour[3] * m_g, n2, 1e-12);
            const double liquid_water = cs.liquid[0] * cs.liquid[4];
            const double liquid_f2 = cs.liquid[2] * cs.liquid[4];
            const double ice = cs.solid[4];
            EXPECT_GE(ice, 0.0);
            EXPECT_NEAR(cs.vapour[0] * m_g + liquid_water + ice, m_w, 1e-9 * (1.0 + m_w));
            EXPECT_NEAR(cs.vapour[2] * m_g + liquid_f2, c.in.mch, 1e-12);
            EXPECT_NEAR(cs.solid[5], ice / 18.01, 1e-15);
            // One liquid at a time: water at 273.2 K and above, fluorine below its boiling point.
            EXPECT_FALSE(cs.liquid[0] == 1.0 && cs.liquid[2] == 1.0);
            if (cs.liquid[0] == 1.0) {
                EXPECT_GE(t, 273.2);
            }
            if (cs.liquid[2] == 1.0) {
                EXPECT_LT(t, thermo::f2_t_boil(p));
            }
            if (t > 273.2) {
                EXPECT_EQ(ice, 0.0);
            }
            // Ideal gas: the vapour amount (kmol) fills the volume.
            EXPECT_NEAR(cs.vapour[5] * 1000.0 * 8.314 * t / p, cs.cloud_volume, 1e-9 * cs.cloud_volume);
            // Water vapour never exceeds saturation, and is saturated over the
            // condensed phase present (ice where there is ice).
            const double y_w = cs.vapour[0] * m_g / 18.01 / cs.vapour[5];
            const double p_sat = (ice > 0.0 || t < 273.2) ? thermo::f2_p_sat_ice(t) : thermo::f2_p_sat_water(t);
            EXPECT_LE(y_w * p, p_sat * (1.0 + 1e-9));
            if (liquid_water + ice > 0.0) {
                EXPECT_NEAR(y_w * p, p_sat, 1e-6 * p_sat + 1e-6);
            }

            // Energy: the enthalpy brought in matches the cloud's within the
            // search's tolerance (0.5 % of H, or the 0.1 K final bracket). At
            // the bracket ends the condensing substance is re-split at its
            // saturation amount in the other gases (kmol), with the phases that
            // are present at the answer.
            const double h_in = c.in.mch * thermo::f2_h_f2_gas(c.in.trel) + n2 * thermo::f2_h_air(c.in.trel) +
                                m_da * thermo::f2_h_air(c.in.ta) + m_w * thermo::f2_h_vapour(c.in.ta);
            auto h_out = [&](double tt) {
                double wv = cs.vapour[0] * m_g, lw = liquid_water, wi = ice;
                double fv = cs.vapour[2] * m_g, fl = liquid_f2;
                if (fl > 0.0) {
                    const double ps = thermo::f2_p_sat_f2(tt);
                    fv = std::min(c.in.mch, (n2 / 28.0 + m_da / 28.85) * ps / (p - ps) * 37.997);
                    fl = c.in.mch - fv;
                }
                if (lw + wi > 0.0 && tt != 273.2) {
                    const double ps = wi > 0.0 ? thermo::f2_p_sat_ice(tt) : thermo::f2_p_sat_water(tt);
                    const double others = c.in.mch / 37.997 + n2 / 28.0 + m_da / 28.85;
                    wv = std::min(m_w, others * ps / (p - ps) * 18.01);
                    (wi > 0.0 ? wi : lw) = m_w - wv;
                }
                return (m_da + n2) * thermo::f2_h_air(tt) + wv * thermo::f2_h_vapour(tt) + lw * thermo::f2_h_water(tt) +
                       wi * thermo::f2_h_ice(tt) + fv * thermo::f2_h_f2_gas(tt) + fl * thermo::f2_h_f2_liquid(tt);
            };
            if (r.stage == F2Stage::coexist) {
                EXPECT_EQ(t, 273.2);
                EXPECT_GT(liquid_water, 0.0);
                EXPECT_GT(ice, 0.0);
                EXPECT_NEAR(h_out(t), h_in, 1e-6 * std::abs(h_in) + 1e-6);
            } else {
                const double tol = 0.005 * std::abs(h_out(t));
                EXPECT_LE(h_out(t - 0.1) - tol, h_in);
                EXPECT_GE(h_out(t + 0.1) + tol, h_in);
            }
        }
    }
    ctx.nitrogen_mass = 0.0;
}

TEST_F(FluorineCloud, StagesMeetTheirTemperatureRanges) {
    for (const StageCase& c : kStages) {
        SCOPED_TRACE(describe(c.in, 0.0));
        CloudState cs = make(c.in);
        ASSERT_EQ(thermo::f2_cloud(ctx, cs).stage, c.stage);
        const double t = cs.cloud_temp, tb = thermo::f2_t_boil(101325.0);
        switch (c.stage) {
            case F2Stage::wet:
                EXPECT_GE(t, 273.2);
                EXPECT_LE(t, 373.2);
                EXPECT_EQ(cs.solid[4], 0.0);
                EXPECT_EQ(cs.liquid[2], 0.0);
                break;
            case F2Stage::ice:
                EXPECT_GE(t, tb);
                EXPECT_LE(t, 273.2);
                EXPECT_EQ(cs.liquid[4], 0.0);
                break;
            case F2Stage::fluorine:
                EXPECT_GE(t, 53.5);
                EXPECT_LE(t, tb);
                EXPECT_EQ(cs.vapour[0], 0.0);
                break;
            default: break;
        }
    }
    // Cold fluorine into little air ends with liquid fluorine and no liquid water.
    CloudState cs = make({1.0, 60.0, 0.01, 298.15, 100.0});
    ASSERT_EQ(thermo::f2_cloud(ctx, cs).stage, F2Stage::fluorine);
    EXPECT_EQ(cs.liquid[2], 1.0);
    EXPECT_EQ(cs.liquid[0], 0.0);
    // Saturated warm air cooled by the fluorine condenses water; half-saturated air does not.
    CloudState wet = make({1.0, 200.0, 10.0, 298.15, 100.0});
    CloudState dry = make({1.0, 288.0, 10.0, 298.15, 50.0});
    thermo::f2_cloud(ctx, wet);
    thermo::f2_cloud(ctx, dry);
    EXPECT_EQ(wet.liquid[0], 1.0);
    EXPECT_EQ(dry.liquid[0], 0.0);
    EXPECT_EQ(dry.liquid[4], 0.0);
}

TEST_F(FluorineCloud, NoAirIsTheReleaseItself) {
    for (double n2 : {0.0, 0.5}) {
        ctx.nitrogen_mass = n2;
        CloudState cs = make({2.0, 150.0, 0.0, 298.15, 80.0});
        thermo::clear_results(cs);
        EXPECT_EQ(thermo::f2_cloud(ctx, cs).stage, F2Stage::no_air);
        EXPECT_EQ(cs.cloud_temp, 150.0);
        EXPECT_DOUBLE_EQ(cs.vapour[2], 2.0 / (2.0 + n2));
        EXPECT_DOUBLE_EQ(cs.vapour[3], n2 / (2.0 + n2));
        EXPECT_EQ(cs.vapour[0], 0.0);
        EXPECT_EQ(cs.species[3], "N2 ");
        EXPECT_NEAR(cs.cloud_density * cs.cloud_volume, 2.0 + n2, 1e-12);
        // Ideal gas at 150 K and 1 atm.
        const double n = 2.0 / 37.997 + n2 / 28.0;  // kmol
        EXPECT_NEAR(cs.cloud_volume, n * 8314.0 * 150.0 / 101325.0, 1e-9);
        for (int k = 0; k < thermo::kSpecies; ++k) {
            EXPECT_EQ(cs.liquid[k], 0.0) << k;
            EXPECT_EQ(cs.solid[k], 0.0) << k;
        }
    }
    ctx.nitrogen_mass = 0.0;
}

// "No result": the cleared state every cloud model leaves.
using mixture_test::expect_no_result;

void make_dirty(CloudState& cs) {
    cs.cloud_density = cs.cloud_volume = -1.0;
    cs.species.fill("ZZZ");
    cs.vapour.fill(-1.0);
    cs.liquid.fill(-1.0);
    cs.solid.fill(-1.0);
}

TEST_F(FluorineCloud, HotterThan373KIsNoResult) {
    CloudState cs = make({1.0, 1000.0, 0.01, 298.15, 50.0});
    make_dirty(cs);
    EXPECT_EQ(thermo::f2_cloud(ctx, cs).stage, F2Stage::too_hot);
    expect_no_result(cs);
}

TEST_F(FluorineCloud, GuardsGiveNoResult) {
    // Below 611 Pa the gas could hold any amount of water over ice at
    // 273.2 K: P - p <= 0 in the saturation amount.
    ctx.ambient_pressure = 500.0;
    CloudState cs = make({1.0, 85.0, 1.0, 298.15, 0.0});
    make_dirty(cs);
    EXPECT_EQ(thermo::f2_cloud(ctx, cs).stage, F2Stage::guard);
    expect_no_result(cs);
    ctx.ambient_pressure = 101325.0;

    // Bad inputs.
    for (const In& in : {In{1.0, 0.0, 1.0, 298.15, 50.0}, In{1.0, 85.0, 1.0, NAN, 50.0}}) {
        CloudState bad = make(in);
        make_dirty(bad);
        EXPECT_EQ(thermo::f2_cloud(ctx, bad).stage, F2Stage::guard);
        expect_no_result(bad);
    }

    double m = -1.0;
    EXPECT_FALSE(thermo::f2_saturation_vapour(1.0, 101325.0, 101325.0, m));
    EXPECT_FALSE(thermo::f2_saturation_vapour(1.0, 2.0e5, 101325.0, m));
    EXPECT_EQ(m, -1.0);
    ASSERT_TRUE(thermo::f2_saturation_vapour(1.0, 1000.0, 101000.0, m));
    EXPECT_DOUBLE_EQ(m, 0.01);

    // Equal liquid-water and ice enthalpies leave no coexistence split.
    double m_l = -1.0;
    EXPECT_FALSE(thermo::f2_coexisting_liquid(1.0, 0.1, 0.01, 0.0, 1.0, 1.0, 2.5e6, -3.0e5, -3.0e5, 0.0,
                                              1.0e5, m_l));
    EXPECT_EQ(m_l, -1.0);
}

TEST_F(FluorineCloud, DispatcherRoutesFxxHereWithTheNitrogenMass) {
    ctx.nitrogen_mass = 0.2;
    const In in{1.0, 85.0, 1.0, 298.15, 50.0};
    CloudState direct = make(in);
    thermo::clear_results(direct);
    thermo::F2N2AIR(ctx, direct);
    CloudState through = make(in);
    make_dirty(through);
    thermo::CLUDCC(ctx, through);
    ctx.nitrogen_mass = 0.0;
    EXPECT_GT(through.cloud_density, 0.0);
    EXPECT_EQ(through.cloud_temp, direct.cloud_temp);
    EXPECT_EQ(through.cloud_density, direct.cloud_density);
    EXPECT_EQ(through.species, direct.species);
    EXPECT_EQ(through.vapour, direct.vapour);
    EXPECT_EQ(through.liquid, direct.liquid);
    EXPECT_EQ(through.solid, direct.solid);
    EXPECT_GT(through.vapour[3], 0.0);
}

}  // namespace
