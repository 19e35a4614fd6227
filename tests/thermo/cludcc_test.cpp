// CLUDCC: clearing of the results and the choice of the cloud model.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "props/store.h"
#include "tests/thermo/mixture_test_util.h"
#include "thermo/amathrm.h"
#include "thermo/cloudstate.h"
#include "thermo/mixthrm.h"

namespace {

using mixture_test::cloud;
using mixture_test::expect_no_result;
using mixture_test::expect_same_results;
using mixture_test::FixtureFolder;
using mixture_test::Inputs;

// Outputs filled with values no model writes, to show what CLUDCC clears.
void make_dirty(thermo::CloudState& cs) {
    cs.cloud_temp = -1.0;
    cs.cloud_density = -2.0;
    cs.cloud_volume = -3.0;
    cs.species_count = 99;
    for (int k = 0; k < thermo::kSpecies; ++k) {
        cs.species[k] = "ZZZ";
        cs.vapour[k] = -4.0;
        cs.liquid[k] = -5.0;
        cs.solid[k] = -6.0;
    }
}

TEST(ClearResults, ClearsEveryOutputAndNoInput) {
    thermo::CloudState cs = cloud({"CLX", 2.0, 0.5, 239.0, 10.0, 293.0, 50.0, 7.0});
    make_dirty(cs);
    thermo::clear_results(cs);
    expect_no_result(cs);
    EXPECT_EQ(cs.code, "CLX");
    EXPECT_EQ(cs.mch, 2.0);
    EXPECT_EQ(cs.liquid_fraction, 0.5);
    EXPECT_EQ(cs.release_temp, 239.0);
    EXPECT_EQ(cs.air_mass, 10.0);
    EXPECT_EQ(cs.ta, 293.0);
    EXPECT_EQ(cs.rel_humidity, 50.0);
    EXPECT_EQ(cs.heat_added, 7.0);
}

enum class Model { Generic, Ammonia, Nox, Hf, Fluorine };

void run_model(Model m, thermo::ThermoContext& ctx, thermo::CloudState& cs) {
    thermo::clear_results(cs);
    switch (m) {
        case Model::Generic: thermo::MIXTHRM(ctx, cs); break;
        case Model::Ammonia: thermo::AMATHRM(ctx, cs); break;
        case Model::Nox: thermo::NOXTHRM(ctx, cs); break;
        case Model::Hf: thermo::HFTHRM(ctx, cs); break;
        case Model::Fluorine: thermo::F2N2AIR(ctx, cs); break;
    }
}

// CLUDCC, called on a state with stale outputs, must give exactly what the
// chosen model gives from cleared outputs.
TEST(Cludcc, DispatchesByCodeAndDilution) {
    struct Case {
        Inputs in;
        Model model;
        const char* why;
    };
    const Case cases[] = {
        {{"AMA", 100.0, 0.5, 239.7, 100.0, 293.15, 80.0, 0.0}, Model::Ammonia, "ammonia"},
        {{"ama", 100.0, 0.5, 239.7, 100.0, 293.15, 80.0, 0.0}, Model::Generic, "lower case is not AMA"},
        {{"NOX", 10.0, 0.0, 294.0, 100.0, 293.15, 50.0, 0.0}, Model::Nox, "nitrogen tetroxide"},
        {{"FXX", 10.0, 0.0, 85.0, 100.0, 293.15, 50.0, 0.0}, Model::Fluorine, "fluorine"},
        {{"HFX", 1.0, 0.0, 293.0, 1000.0, 293.15, 50.0, 0.0}, Model::Hf, "HF at 1000 kg air per kg"},
        {{"HFX", 1.0, 0.0, 293.0, 1001.0, 293.15, 50.0, 0.0}, Model::Generic, "HF above 1000 kg air per kg"},
        {{"HFX", 0.0, 0.0, 293.0, 1.0, 293.15, 50.0, 0.0}, Model::Generic, "no HF: ambient air"},
        {{"HFX", 2.0, 0.0, 293.0, 10.0, 293.15, 50.0, 0.0}, Model::Hf, "dense HF"},
        {{"CLX", 100.0, 0.8, 239.2, 100.0, 293.15, 70.0, 0.0}, Model::Generic, "chlorine"},
    };
    FixtureFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.why) + ": " + mixture_test::describe(c.in));
        props::PropertyStore store;
        thermo::ThermoContext ctx{store};
        thermo::CloudState got = cloud(c.in);
        make_dirty(got);
        thermo::CLUDCC(ctx, got);
        thermo::CloudState want = cloud(c.in);
        run_model(c.model, ctx, want);
        expect_same_results(got, want);
    }
}

// The two dispatch rows that pick the generic model for a code with a model of
// its own must really differ from that model's answer, or the rows above
// would prove nothing about the choice.
TEST(Cludcc, GenericAnswerForLowerCaseAmmoniaIsNotTheAmmoniaModels) {
    FixtureFolder folder;
    props::PropertyStore store;
    thermo::ThermoContext ctx{store};
    thermo::CloudState lower = cloud({"ama", 100.0, 0.5, 239.7, 100.0, 293.15, 80.0, 0.0});
    thermo::CLUDCC(ctx, lower);
    thermo::CloudState upper = cloud({"AMA", 100.0, 0.5, 239.7, 100.0, 293.15, 80.0, 0.0});
    thermo::CLUDCC(ctx, upper);
    ASSERT_GT(lower.cloud_density, 0.0);
    ASSERT_GT(upper.cloud_density, 0.0);
    EXPECT_EQ(lower.species[2], "ama");
    EXPECT_EQ(upper.species[2], "AMA");
    EXPECT_NE(lower.cloud_temp, upper.cloud_temp);
    EXPECT_NE(lower.liquid[0], upper.liquid[0]);
}

// The driver's ambient-air call: no chemical, one kilogram of moist air.
TEST(Cludcc, AmbientAirCallGivesTheAirAlone) {
    struct Case {
        double ta, pressure, rh;
    };
    const Case cases[] = {
        {288.15, 101325.0, 0.0}, {253.15, 101325.0, 0.0}, {313.15, 95000.0, 0.0},
        {288.15, 101325.0, 50.0}, {303.15, 90000.0, 100.0},
    };
    FixtureFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "TA=" << c.ta << " P=" << c.pressure << " RH=" << c.rh);
        props::PropertyStore store;
        thermo::ThermoContext ctx{store, c.pressure};
        thermo::CloudState cs = cloud({"CLX", 0.0, 0.0, 0.0, 1.0, c.ta, c.rh, 0.0});
        make_dirty(cs);
        thermo::CLUDCC(ctx, cs);
        EXPECT_EQ(cs.cloud_temp, c.ta);
        const double dry_density = c.pressure * 0.02897 / (8.314 * c.ta);
        if (c.rh == 0.0) {
            EXPECT_NEAR(cs.cloud_density, dry_density, 1e-12 * dry_density);
            EXPECT_EQ(cs.species_count, 1);
            EXPECT_EQ(cs.species[0], "   ");
            EXPECT_EQ(cs.vapour[1], 1.0);
        } else {
            // Water vapour is lighter than the dry air it replaces.
            EXPECT_LT(cs.cloud_density, dry_density);
            EXPECT_GT(cs.cloud_density, 0.98 * dry_density);
            EXPECT_EQ(cs.species_count, 2);
            EXPECT_EQ(cs.species[0], "H2O");
            EXPECT_GT(cs.vapour[0], 0.0);
        }
        EXPECT_EQ(cs.species[1], "AIR");
        EXPECT_NEAR(cs.vapour[3], 1.0, 1e-12);
        EXPECT_NEAR(cs.cloud_density * cs.cloud_volume, 1.0, 1e-12);
        // Nothing of the chemical, no condensate, nothing beyond position 5.
        EXPECT_EQ(cs.species[2], "   ");
        EXPECT_EQ(cs.vapour[2], 0.0);
        for (int k = 0; k < thermo::kSpecies; ++k) {
            EXPECT_EQ(cs.liquid[k], 0.0) << k;
            EXPECT_EQ(cs.solid[k], 0.0) << k;
            if (k >= 5) {
                EXPECT_EQ(cs.vapour[k], 0.0) << k;
            }
            if (k >= 3) {
                EXPECT_EQ(cs.species[k], "   ") << k;
            }
        }
    }
}

// HFX without HF goes to the generic model, whose property file (HFX) names
// the third species only when there is HF.
TEST(Cludcc, HfWithoutHfIsAmbientAir) {
    props::PropertyStore store;
    thermo::ThermoContext ctx{store};
    thermo::CloudState cs = cloud({"HFX", 0.0, 0.0, 293.0, 1.0, 293.15, 50.0, 0.0});
    thermo::CLUDCC(ctx, cs);
    EXPECT_EQ(cs.species_count, 2);
    EXPECT_EQ(cs.species[0], "H2O");
    EXPECT_EQ(cs.species[1], "AIR");
    EXPECT_EQ(cs.species[2], "   ");
    EXPECT_NEAR(cs.cloud_density * cs.cloud_volume, 1.0, 1e-12);
}

}  // namespace
