// NOX cloud model: species layout, element and mass balances, the two
// equilibria at the answer, the heat added, and the searches' bounds.
#include "thermo/noxthrm.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "props/store.h"
#include "thermo/cloudstate.h"

namespace {

using thermo::CloudState;
using thermo::NoxLimits;
using thermo::NoxStatus;

struct In {
    double mch, trel, air, ta, rh, heat;
};

CloudState make(const In& in) {
    CloudState cs;
    cs.code = "NOX";
    cs.mch = in.mch;
    cs.release_temp = in.trel;
    cs.air_mass = in.air;
    cs.ta = in.ta;
    cs.rel_humidity = in.rh;
    cs.heat_added = in.heat;
    return cs;
}

std::string describe(const In& in) {
    return testing::PrintToString(std::array<double, 6>{in.mch, in.trel, in.air, in.ta, in.rh, in.heat});
}

struct NoxCloud : ::testing::Test {
    props::PropertyStore store;
    thermo::ThermoContext ctx{store};
    NoxStatus run(CloudState& cs, const NoxLimits& limits = {}) { return thermo::nox_cloud(ctx, cs, limits); }
};

// Ambient water per kg of released chemical, kmol/kg, from the humidity.
double water_per_kg(const In& in, double p = 101325.0) {
    const double pw = in.rh / 100.0 * std::exp(23.1964 - 3816.44 / (in.ta - 46.13));
    return in.air / in.mch * pw / ((p - pw) * 28.9 + pw * 18.0);
}

const In kCases[] = {
    {1.0, 294.3, 0.0, 293.15, 50.0, 0.0},     // no air
    {1.0, 250.0, 0.0, 263.15, 0.0, 0.0},
    {1.0, 294.3, 1.0, 293.15, 0.0, 0.0},      // dry air
    {1.0, 294.3, 20.0, 313.15, 0.0, 0.0},
    {1.0, 294.3, 1.0, 293.15, 50.0, 0.0},     // humid air, a <= 10
    {1.0, 294.3, 5.0, 303.15, 100.0, 0.0},
    {1.0, 270.0, 10.0, 283.15, 80.0, 0.0},
    {1.0, 294.3, 10.5, 293.15, 50.0, 0.0},    // a > 10: coarser extent steps
    {1.0, 294.3, 100.0, 298.15, 70.0, 0.0},
    {2.0, 320.0, 2000.0, 303.15, 100.0, 0.0},
    {1.0, 250.0, 0.1, 263.15, 50.0, 0.0},     // little water for one extent step
    {1.0, 294.3, 30.0, 293.15, 50.0, 3.0e5},  // heat added
};

TEST_F(NoxCloud, SpeciesLayoutFollowsAirAndWater) {
    for (const In& in : kCases) {
        SCOPED_TRACE(describe(in));
        CloudState cs = make(in);
        thermo::clear_results(cs);
        ASSERT_EQ(run(cs), NoxStatus::ok);
        const bool air = in.air != 0.0, water = air && in.rh > 0.0;
        const std::array<std::string, 10> expected{water ? "H2O" : "   ", air ? "AIR" : "   ", "NOX", "NO2",
                                                   water ? "NTX" : "   ", water ? "NAC" : "   ",
                                                   "   ", "   ", "   ", "   "};
        EXPECT_EQ(cs.species_count, 8);
        EXPECT_EQ(cs.species, expected);
        if (!water) {
            EXPECT_EQ(cs.vapour[0], 0.0);
            EXPECT_EQ(cs.vapour[4], 0.0);
            EXPECT_EQ(cs.vapour[5], 0.0);
        }
        if (!air) {
            EXPECT_EQ(cs.vapour[1], 0.0);
            EXPECT_EQ(cs.vapour[6], in.mch);
        }
        for (int k = 8; k < thermo::kSpecies; ++k) EXPECT_EQ(cs.vapour[k], 0.0);
        for (int k = 0; k < thermo::kSpecies; ++k) {
            EXPECT_EQ(cs.liquid[k], 0.0);
            EXPECT_EQ(cs.solid[k], 0.0);
        }
    }
}

TEST_F(NoxCloud, MassElementsAndGasLawBalance) {
    for (const In& in : kCases) {
        SCOPED_TRACE(describe(in));
        CloudState cs = make(in);
        ASSERT_EQ(run(cs), NoxStatus::ok);
        const double mass = in.mch + in.air;
        const std::array<double, 10>& v = cs.vapour;
        double sum = 0.0;
        for (int k = 0; k < 6; ++k) {
            EXPECT_GE(v[k], 0.0) << k;  // no species is used up beyond what exists
            sum += v[k];
        }
        EXPECT_NEAR(sum, 1.0, 1e-12);
        EXPECT_NEAR(v[6], mass, 1e-12 * mass);
        EXPECT_NEAR(cs.cloud_density * cs.cloud_volume, mass, 1e-12 * mass);
        // Ideal gas: the amount (kmol) fills the volume at P and T.
        EXPECT_NEAR(v[7] * 8314.0 * cs.cloud_temp / 101325.0, cs.cloud_volume, 1e-9 * cs.cloud_volume);
        // Nitrogen atoms: 2 per N2O4 released.
        const double n_atoms = mass * (2.0 * v[2] / 92.0 + v[3] / 46.0 + v[4] / 30.0 + v[5] / 63.0);
        EXPECT_NEAR(n_atoms, 2.0 * in.mch / 92.0, 1e-12);
        // Hydrogen atoms: the air's water.
        const double h_atoms = mass * (2.0 * v[0] / 18.0 + v[5] / 63.0);
        EXPECT_NEAR(h_atoms, 2.0 * water_per_kg(in) * in.mch, 1e-12);
        // Dry air passes through.
        EXPECT_NEAR(v[1] * mass, in.air - water_per_kg(in) * in.mch * 18.0, 1e-9 * (1.0 + in.air));
    }
}

TEST_F(NoxCloud, BothEquilibriaHoldAtTheCloudTemperature) {
    for (const In& in : kCases) {
        SCOPED_TRACE(describe(in));
        CloudState cs = make(in);
        ASSERT_EQ(run(cs), NoxStatus::ok);
        const double mass = in.mch + in.air, t = cs.cloud_temp;
        const std::array<double, 10>& v = cs.vapour;
        const double n2o4 = v[2] * mass / 92.0, no2 = v[3] * mass / 46.0;
        const double no = v[4] * mass / 30.0, water = v[0] * mass / 18.0, n = v[7];
        // N2O4 = 2 NO2 is solved exactly for the acid extent reached.
        EXPECT_NEAR(n2o4 * n / (no2 * no2), thermo::nox_k1(t), 1e-6 * thermo::nox_k1(t));
        // The acid reaction to 5 %, unless the extent steps would use up the water.
        if (water > 0.0 && in.rh > 0.0 && in.air / in.mch <= 10.0 && in.air >= 1.0) {
            const double q2 = 4.0 * n * no * no * no / (water * no2 * no2 * no2);
            EXPECT_NEAR(q2 / thermo::nox_k2(t), 1.0, 0.05);
        }
    }
}

TEST_F(NoxCloud, ColdReleaseWithoutAirStaysAsReleasedAndNearlyAllN2o4) {
    CloudState cs = make({1.0, 250.0, 0.0, 263.15, 0.0, 0.0});
    ASSERT_EQ(run(cs), NoxStatus::ok);
    EXPECT_EQ(cs.cloud_temp, 250.0);  // the released mixture is already at equilibrium
    EXPECT_GT(cs.vapour[2], 0.97);
    CloudState hot = make({1.0, 400.0, 0.0, 263.15, 0.0, 0.0});
    ASSERT_EQ(run(hot), NoxStatus::ok);
    EXPECT_LT(hot.vapour[2], 0.2);  // largely dissociated
}

TEST_F(NoxCloud, HeatAddedWarmsByHeatOverHeatCapacity) {
    // 100 kg of dry air per kg: about 101 kJ/K per kg of chemical. 1 MJ per kg
    // warms the cloud by at most 10 K (less, as N2O4 dissociates).
    const In base{1.0, 294.3, 100.0, 298.15, 0.0, 0.0};
    In heated = base;
    heated.heat = 1.0e6;
    CloudState a = make(base), b = make(heated);
    ASSERT_EQ(run(a), NoxStatus::ok);
    ASSERT_EQ(run(b), NoxStatus::ok);
    const double dt = b.cloud_temp - a.cloud_temp;
    EXPECT_GT(dt, 5.0);
    EXPECT_LT(dt, 10.0 + 0.0625);  // the search's final step
}

void expect_cleared(const CloudState& cs) {
    EXPECT_EQ(cs.cloud_temp, 0.0);
    EXPECT_EQ(cs.cloud_density, 0.0);
    EXPECT_EQ(cs.cloud_volume, 0.0);
    EXPECT_EQ(cs.species_count, 0);
    for (int k = 0; k < thermo::kSpecies; ++k) {
        EXPECT_EQ(cs.species[k], "   ");
        EXPECT_EQ(cs.vapour[k], 0.0);
    }
}

TEST_F(NoxCloud, EveryFailureLeavesTheClearedResult) {
    NoxLimits few_temp;
    few_temp.temp_passes = 3;
    NoxLimits few_eql;
    few_eql.eql_passes = 1;
    struct Case {
        const char* what;
        In in;
        NoxLimits limits;
        NoxStatus status;
    };
    const Case cases[] = {
        {"no chemical", {0.0, 294.3, 10.0, 293.15, 50.0, 0.0}, {}, NoxStatus::no_chemical},
        {"negative chemical", {-1.0, 294.3, 10.0, 293.15, 50.0, 0.0}, {}, NoxStatus::no_chemical},
        {"water pressure above P", {1.0, 294.3, 10.0, 380.0, 100.0, 0.0}, {}, NoxStatus::bad_input},
        {"no release temperature", {1.0, 0.0, 10.0, 293.15, 50.0, 0.0}, {}, NoxStatus::bad_input},
        {"temperature passes", {1.0, 294.3, 100.0, 313.15, 0.0, 0.0}, few_temp, NoxStatus::temp_bound},
        {"equilibrium passes", {1.0, 294.3, 1.0, 293.15, 50.0, 0.0}, few_eql, NoxStatus::eql_bound},
        // Heat drawn off a cold release: the search goes below 100 K, where
        // no NO2 is left and the acid quotient is 0/0.
        {"undefined quotient", {1.0, 200.0, 0.01, 243.15, 0.1, -1.0e5}, {}, NoxStatus::eql_bound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CloudState cs = make(c.in);
        cs.cloud_temp = cs.cloud_density = cs.cloud_volume = -1.0;
        cs.species_count = 5;
        cs.species.fill("ZZZ");
        cs.vapour.fill(-1.0);
        EXPECT_EQ(run(cs, c.limits), c.status);
        expect_cleared(cs);
    }
}

TEST(Noxtemp, TemperatureAtOrBelowZeroEndsTheSearch) {
    // The equilibrium constants overflow long before 0 K; a start at or below
    // 0 K is refused before any of them is formed.
    thermo::NoxWork work;
    work.a = 1.0;
    double x1 = 0.0, x2 = 0.0, t = -5.0;
    EXPECT_EQ(thermo::NOXTEMP(work, 0.01, 0.001, 0.03, 0.0, -5.0, 293.15, 0.0, x1, x2, t), NoxStatus::temp_bound);
    t = 0.0;
    EXPECT_EQ(thermo::NOXTEMP(work, 0.01, 0.001, 0.03, 0.0, 0.0, 293.15, 0.0, x1, x2, t), NoxStatus::temp_bound);
}

TEST(Noxeql, ExtentsSatisfyTheEquilibriaAndNeverExceedTheWater) {
    // Per kg of N2O4 at 280 K with 10 kg of humid air.
    const double n2o4 = 0.0105, no2 = 0.0014, n_a = 0.34, t = 280.0;
    const double k1 = thermo::nox_k1(t), k2 = thermo::nox_k2(t);
    for (double n_w : {0.0, 1.0e-7, 5.0e-5, 2.0e-3, 1.0e-2}) {
        for (double step0 : {1.0e-4, 3.8e-6}) {
            SCOPED_TRACE(testing::Message() << "nW=" << n_w << " step=" << step0);
            const double ntot = n2o4 + no2 + n_w + n_a;
            double step = step0, x1 = 0.0, x2 = 0.0;
            ASSERT_TRUE(thermo::NOXEQL(step, n2o4, no2, ntot, n_w, k1, k2, x2, x1));
            double q1 = 0.0, q2 = 0.0;
            thermo::NOXQ(n2o4, no2, ntot, n_w, x2, x1, q1, q2);
            EXPECT_NEAR(q1, k1, 1e-8 * k1);
            if (n_w == 0.0) {
                EXPECT_EQ(x2, 0.0);
            } else {
                EXPECT_GE(x2, 0.0);
                EXPECT_LT(x2, n_w);
                EXPECT_GE(no2 - 3.0 * x2 - 2.0 * x1, 0.0);
            }
        }
    }
}

TEST_F(NoxCloud, DispatcherRoutesNoxHere) {
    const In in{1.0, 294.3, 10.0, 293.15, 50.0, 0.0};
    CloudState direct = make(in);
    thermo::clear_results(direct);
    thermo::NOXTHRM(ctx, direct);
    CloudState through = make(in);
    through.solid.fill(-1.0);
    thermo::CLUDCC(ctx, through);
    EXPECT_GT(through.cloud_density, 0.0);
    EXPECT_EQ(through.cloud_temp, direct.cloud_temp);
    EXPECT_EQ(through.cloud_density, direct.cloud_density);
    EXPECT_EQ(through.species, direct.species);
    EXPECT_EQ(through.vapour, direct.vapour);
    EXPECT_EQ(through.solid, direct.solid);
}

}  // namespace
