// MIXTHRM and MIXENTH, the generic mixture cloud model, with chlorine from
// the fixture property file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "props/store.h"
#include "tests/thermo/mixture_test_util.h"
#include "thermo/cloudstate.h"
#include "thermo/mixthrm.h"

namespace {

using mixture_test::cloud;
using mixture_test::expect_no_result;
using mixture_test::FixtureFolder;
using mixture_test::Inputs;
using mixture_test::kMass;
using mixture_test::kMoles;

constexpr double kP = 101325.0;

// ---------------------------------------------------------------------------
// Water correlations

TEST(WaterCorrelations, SaturationPressureOnBothBranches) {
    struct Case {
        double t, p;
    };
    // exp(25.771 - 5288.39/T) at and above 273.16 K, exp(28.8078 - 6118.05/T)
    // below; values evaluated from those expressions.
    const Case cases[] = {
        {373.15, 108957.1577931484},
        {300.0, std::exp(25.771 - 5288.39 / 300.0)},
        {273.16, std::exp(25.771 - 5288.39 / 273.16)},
        {273.15, std::exp(28.8078 - 6118.05 / 273.15)},
        {263.15, 259.43664270638203},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "T=" << c.t);
        EXPECT_NEAR(thermo::water_saturation_pressure(c.t), c.p, 1e-12 * c.p);
    }
}

TEST(WaterCorrelations, DewPointInvertsTheSaturationPressure) {
    for (double t : {200.0, 250.0, 273.0, 273.15, 273.16, 273.2, 290.0, 330.0, 370.0}) {
        SCOPED_TRACE(testing::Message() << "T=" << t);
        EXPECT_NEAR(thermo::water_dew_point(thermo::water_saturation_pressure(t)), t, 1e-9);
    }
}

// ---------------------------------------------------------------------------
// MIXENTH

TEST(Mixenth, SumsTheSevenTerms) {
    // Expected values evaluated from each correlation's formula, with the
    // chlorine fixture's HLIQ (H0 = 0 at 273.15 K), DHVAP (Watson, equal to
    // dH1 = 287833 J/kg at T1 = 239.18 K) and heat of fusion 90268 J/kg.
    const double hliq250 = -22001.128035001864;
    const double hliq23918 = -32113.162584689846;
    const double dhvap250 = 282292.5102522543;
    struct Case {
        const char* what;
        double chem, water, air, chem_solid, chem_liquid, ice, water_liquid, t1, t2, expected;
    };
    const Case cases[] = {
        {"dry air at T1", 0, 0, 1, 0, 0, 0, 0, 300.0, 250.0, 341791.35675},
        {"2 kg air at the triple point", 0, 0, 2, 0, 0, 0, 0, 273.16, 0.0, 2 * 308662.01048674656},
        {"water vapour", 0, 2, 0, 0, 0, 0, 0, 300.0, 250.0, 2 * 2550030.9098823853},
        {"vapour at the triple point", 0, 1, 0, 0, 0, 0, 0, 273.16, 0.0, 2499999.999209657},
        {"liquid water", 0, 0.5, 0, 0, 0, 0, 1, 300.0, 250.0, 0.5 * 91019.74399795983},
        {"ice", 0, 1, 0, 0, 0, 1, 0, 250.0, 300.0, -635220.2944624},
        {"liquid chemical at T2", 2, 0, 0, 0, 1, 0, 0, 300.0, 250.0, 2 * hliq250},
        {"chemical vapour at T1 of Watson", 1, 0, 0, 0, 0, 0, 0, 300.0, 239.18,
         hliq23918 + 287833.0},
        {"solid chemical", 1, 0, 0, 1, 0, 0, 0, 300.0, 250.0, hliq250 - 90268.0},
        {"everything", 4, 2, 3, 0.25, 0.25, 0.5, 0.25, 250.0, 250.0,
         3 * 280558.544921875 + 4 * (0.25 * (hliq250 - 90268.0) + 0.25 * hliq250 +
                                     0.5 * (hliq250 + dhvap250)) +
             2 * (0.5 * -635220.2944624 + 0.25 * -79607.87725204017 + 0.25 * 2457050.5866011353)},
    };
    FixtureFolder folder;
    props::PropertyStore store;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double h = thermo::MIXENTH(store, "CLX", c.chem, c.water, c.air, c.chem_solid,
                                         c.chem_liquid, c.ice, c.water_liquid, c.t1, c.t2);
        EXPECT_NEAR(h, c.expected, 1e-9 * std::fabs(c.expected) + 1e-6);
    }
}

// ---------------------------------------------------------------------------
// MIXTHRM

// What a result says about the cloud, read back from the phase arrays.
struct Split {
    double water = 0, dry_air = 0, chem_solid = 0, chem_liquid = 0, ice = 0, water_liquid = 0;
};

Split split_of(const thermo::CloudState& cs) {
    Split s;
    s.water = mixture_test::species_mass(cs, 0);
    s.dry_air = mixture_test::species_mass(cs, 1);
    if (cs.mch > 0) {
        s.chem_solid = cs.solid[2] * cs.solid[kMass] / cs.mch;
        s.chem_liquid = cs.liquid[2] * cs.liquid[kMass] / cs.mch;
    }
    if (s.water > 0) {
        s.ice = cs.solid[0] * cs.solid[kMass] / s.water;
        s.water_liquid = cs.liquid[0] * cs.liquid[kMass] / s.water;
    }
    return s;
}

thermo::CloudState run(const Inputs& in, double pressure = kP) {
    props::PropertyStore store;
    thermo::ThermoContext ctx{store, pressure};
    thermo::CloudState cs = cloud(in);
    thermo::CLUDCC(ctx, cs);
    return cs;
}

// Clouds over the model's branches: dilute and all vapour, dense and cold with
// condensed chlorine and ice, dry air, humid air near freezing.
const Inputs kClouds[] = {
    {"CLX", 1.0, 0.0, 239.2, 1000.0, 293.15, 50.0, 0.0},     // dilute, all vapour
    {"CLX", 1.0, 0.8, 239.2, 100.0, 274.15, 0.0, 0.0},       // dry air, all vapour
    {"CLX", 10.0, 0.8, 239.2, 100.0, 274.15, 50.0, 0.0},     // some ice
    {"CLX", 30.0, 0.8, 239.2, 1000.0, 274.15, 100.0, 0.0},   // ice, saturated air
    {"CLX", 100.0, 0.8, 239.2, 100.0, 274.15, 0.0, 0.0},     // liquid chlorine, dry
    {"CLX", 1000.0, 0.8, 239.2, 1000.0, 293.15, 70.0, 0.0},  // liquid chlorine and ice
    {"CLX", 1000.0, 0.8, 239.2, 100.0, 293.15, 70.0, 0.0},   // mostly liquid chlorine
    {"CLX", 1000.0, 0.8, 239.2, 5000.0, 293.15, 70.0, 0.0},  // ice only
    {"CLX", 10.0, 0.0, 239.2, 100.0, 274.15, 100.0, 0.0},    // water plateau
    {"CLX", 10.0, 0.3, 239.2, 100.0, 293.15, 60.0, 5.0e5},   // heat from the ground
    // Heated to about 9600 K: the upward search climbs in constant steps of
    // 24 K for some 400 passes before it brackets the target.
    {"CLX", 5000.0, 0.0, 239.2, 1.0, 303.15, 100.0, 5.0e8},
    {"CLX", 5.0, 1.0, 239.2, 0.0, 293.15, 50.0, 0.0},        // no air, all liquid
    {"CLX", 5.0, 0.3, 239.2, 0.0, 293.15, 50.0, 0.0},        // no air
};

// Phase masses add up to the chemical and air given, each species is
// conserved, fractions within a phase add up to 1, and density x volume is
// the cloud's mass.
TEST(Mixthrm, ConservesMassInEveryPhaseLayout) {
    FixtureFolder folder;
    for (const Inputs& in : kClouds) {
        SCOPED_TRACE(mixture_test::describe(in));
        const thermo::CloudState cs = run(in);
        ASSERT_GT(cs.cloud_density, 0.0);
        const double total = in.mch + in.air_mass;
        EXPECT_NEAR(mixture_test::total_mass(cs), total, 1e-12 * total);
        EXPECT_NEAR(mixture_test::species_mass(cs, 2), in.mch, 1e-12 * total);
        EXPECT_NEAR(mixture_test::species_mass(cs, 0) + mixture_test::species_mass(cs, 1),
                    in.air_mass, 1e-12 * total);
        EXPECT_NEAR(cs.cloud_density * cs.cloud_volume, total, 1e-9 * total);
        for (const auto* phase : {&cs.vapour, &cs.liquid, &cs.solid}) {
            const auto& a = *phase;
            if (a[kMass] == 0.0) continue;
            EXPECT_NEAR(a[0] + a[1] + a[2], 1.0, 1e-12);
            for (int k = 0; k < 3; ++k) {
                EXPECT_GE(a[k], 0.0);
                EXPECT_LE(a[k], 1.0 + 1e-12);
            }
            EXPECT_GT(a[kMoles], 0.0);
        }
        EXPECT_EQ(cs.liquid[1], 0.0);  // air never condenses
        EXPECT_EQ(cs.solid[1], 0.0);
        if (cs.vapour[kMass] > 0.0) {
            // The gas phase is ideal at the ambient pressure.
            EXPECT_NEAR(cs.cloud_volume, cs.vapour[kMoles] * 8.314 * cs.cloud_temp / kP,
                        1e-12 * cs.cloud_volume);
        }
        EXPECT_EQ(cs.species_count, (in.rel_humidity > 0 && in.air_mass > 0 ? 1 : 0) +
                                        (in.air_mass > 0 ? 1 : 0) + 1);
        EXPECT_EQ(cs.species[2], "CLX");
        for (int k = 3; k < thermo::kSpecies; ++k) EXPECT_EQ(cs.species[k], "   ");
    }
}

// The returned temperature closes the enthalpy balance: the mixture at the
// returned state has the enthalpy of the unmixed components plus the heat
// added, to within what the searches resolve (0.1 K for a cloud that stays
// vapour; 0.01 K and condensed fractions settled to 0.01 otherwise).
TEST(Mixthrm, TemperatureClosesTheEnthalpyBalance) {
    FixtureFolder folder;
    props::PropertyStore store;
    for (const Inputs& in : kClouds) {
        if (in.air_mass == 0.0) continue;  // no mixing, no balance
        SCOPED_TRACE(mixture_test::describe(in));
        const thermo::CloudState cs = run(in);
        ASSERT_GT(cs.cloud_density, 0.0);
        const Split s = split_of(cs);
        const double target = thermo::MIXENTH(store, "CLX", in.mch, s.water, s.dry_air, 0.0,
                                              in.liquid_fraction, 0.0, 0.0, in.ta,
                                              in.release_temp) +
                              in.heat_added;
        const auto h_at = [&](double t) {
            return thermo::MIXENTH(store, "CLX", in.mch, s.water, s.dry_air, s.chem_solid,
                                   s.chem_liquid, s.ice, s.water_liquid, t, t);
        };
        const double t = cs.cloud_temp;
        if (cs.liquid[kMass] == 0.0 && cs.solid[kMass] == 0.0) {
            // Enthalpy rises with temperature: the target lies in the bracket.
            EXPECT_LE(h_at(t - 0.2), target);
            EXPECT_GE(h_at(t + 0.2), target);
        } else {
            const double sensible = (h_at(t + 0.5) - h_at(t - 0.5));  // J/K
            const double latent = 0.01 * (in.mch * props::DHVAP(store, "CLX", t) + s.water * 2.5e6);
            EXPECT_NEAR(h_at(t), target, 0.02 * sensible + latent);
        }
    }
}

TEST(Mixthrm, WarmDiluteCloudStaysVapour) {
    FixtureFolder folder;
    const thermo::CloudState cs = run({"CLX", 1.0, 0.0, 239.2, 1000.0, 293.15, 50.0, 0.0});
    EXPECT_EQ(cs.liquid[kMass], 0.0);
    EXPECT_EQ(cs.solid[kMass], 0.0);
    EXPECT_NEAR(cs.cloud_temp, 293.15, 0.5);
    for (int k = 0; k < thermo::kSpecies; ++k) {
        EXPECT_EQ(cs.liquid[k], 0.0);
        EXPECT_EQ(cs.solid[k], 0.0);
    }
}

TEST(Mixthrm, DenseColdCloudCondensesChlorineAndFreezesWater) {
    FixtureFolder folder;
    const thermo::CloudState cs = run({"CLX", 1000.0, 0.8, 239.2, 1000.0, 293.15, 70.0, 0.0});
    // Colder than the boiling point: chlorine liquid, water frozen out.
    EXPECT_LT(cs.cloud_temp, 239.2);
    EXPECT_GT(cs.cloud_temp, 171.65);
    EXPECT_GT(cs.liquid[kMass], 0.0);
    EXPECT_EQ(cs.liquid[2], 1.0);
    EXPECT_GT(cs.solid[kMass], 0.0);
    EXPECT_EQ(cs.solid[0], 1.0);
    // The chlorine vapour left is saturated at the cloud temperature.
    props::PropertyStore store;
    const double p_chem = kP * (cs.vapour[2] * cs.vapour[kMass] / 0.0709) / cs.vapour[kMoles];
    EXPECT_NEAR(p_chem, props::PVAP(store, "CLX", cs.cloud_temp), 0.03 * p_chem);
}

TEST(Mixthrm, NoAirKeepsTheChemicalAsReleased) {
    FixtureFolder folder;
    const Inputs in{"CLX", 5.0, 0.3, 239.2, 0.0, 293.15, 50.0, 0.0};
    const thermo::CloudState cs = run(in);
    EXPECT_EQ(cs.cloud_temp, 239.2);
    EXPECT_NEAR(cs.liquid[kMass], 1.5, 1e-12);
    EXPECT_NEAR(cs.vapour[kMass], 3.5, 1e-12);
    EXPECT_EQ(cs.species_count, 1);
    EXPECT_EQ(cs.species[0], "   ");
    EXPECT_EQ(cs.species[1], "   ");
    // Heat added is ignored without air.
    Inputs heated = in;
    heated.heat_added = 1.0e9;
    mixture_test::expect_same_results(run(heated), cs);
}

TEST(Mixthrm, FullyLiquidCloudTakesTheLiquidDensity) {
    FixtureFolder folder;
    props::PropertyStore store;
    const thermo::CloudState cs = run({"CLX", 5.0, 1.0, 239.2, 0.0, 293.15, 50.0, 0.0});
    const double rho = props::RHOLIQ(store, "CLX", 239.2);
    ASSERT_GT(rho, 1000.0);
    EXPECT_EQ(cs.cloud_density, rho);
    EXPECT_NEAR(cs.cloud_volume, 5.0 / rho, 1e-15);
    EXPECT_EQ(cs.vapour[kMass], 0.0);
    // Without a liquid density there is no volume: no result.
    expect_no_result(run({"NRD", 5.0, 1.0, 239.2, 0.0, 293.15, 50.0, 0.0}));
}

TEST(Mixthrm, GivesUpWithoutMassesTemperaturesOrMolecularWeight) {
    struct Case {
        const char* why;
        Inputs in;
        bool result;
    };
    const Case cases[] = {
        {"no chemical and no air", {"CLX", 0.0, 0.0, 239.2, 0.0, 293.15, 50.0, 0.0}, false},
        {"air at 0 K", {"CLX", 1.0, 0.0, 239.2, 10.0, 0.0, 50.0, 0.0}, false},
        {"chemical at 0 K", {"CLX", 1.0, 0.0, 0.0, 10.0, 293.15, 50.0, 0.0}, false},
        {"no molecular weight", {"NMW", 1.0, 0.0, 239.2, 10.0, 293.15, 50.0, 0.0}, false},
        {"0 K ambient is fine without air", {"CLX", 1.0, 0.0, 239.2, 0.0, 0.0, 50.0, 0.0}, true},
        {"0 K release is fine without chemical", {"CLX", 0.0, 0.0, 0.0, 1.0, 293.15, 0.0, 0.0}, true},
        {"saturated air hotter than boiling water", {"CLX", 1.0, 0.0, 239.2, 10.0, 380.0, 100.0, 0.0}, false},
        // The enthalpy balance would need a cloud below 0 K, or a cloud so hot
        // the correlations turn over: the searches stop at their bounds.
        {"heat removed beyond absolute zero", {"CLX", 1.0, 0.0, 239.2, 1.0, 293.15, 50.0, -1.0e12}, false},
        {"heat added beyond any temperature", {"CLX", 1.0, 0.0, 239.2, 1.0, 293.15, 50.0, 1.0e30}, false},
    };
    FixtureFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const thermo::CloudState cs = run(c.in);
        if (c.result) {
            EXPECT_GT(cs.cloud_density, 0.0);
        } else {
            expect_no_result(cs);
        }
    }
}

// Near 273.16 K the cloud can sit on the freezing plateau of water: at exactly
// 273.16 K with part of the water frozen, when the enthalpy lies between the
// all-ice and all-liquid values. Just warmer clouds keep liquid water, just
// colder ones only ice.
TEST(Mixthrm, WaterFreezingPlateau) {
    struct Case {
        double mch;
        bool on_plateau;
        bool liquid_water, ice;
    };
    const Case cases[] = {
        {9.6, false, true, false},
        {10.56, true, true, true},
        {11.61, false, false, true},
    };
    FixtureFolder folder;
    props::PropertyStore store;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "MCH=" << c.mch);
        const Inputs in{"CLX", c.mch, 0.0, 239.2, 100.0, 274.15, 100.0, 0.0};
        const thermo::CloudState cs = run(in);
        ASSERT_GT(cs.cloud_density, 0.0);
        if (c.on_plateau) {
            EXPECT_EQ(cs.cloud_temp, 273.16);
        } else {
            EXPECT_NE(cs.cloud_temp, 273.16);
            EXPECT_LT(std::fabs(cs.cloud_temp - 273.16), 1.0);
        }
        const Split s = split_of(cs);
        EXPECT_EQ(s.water_liquid > 0.0, c.liquid_water);
        EXPECT_EQ(s.ice > 0.0, c.ice);
        if (c.on_plateau) {
            // The split closes the balance at the plateau temperature to the
            // plateau search's resolution: its last step moves less than 0.01
            // of the water between ice (-634900 J/kg) and liquid (0 J/kg).
            const double target = thermo::MIXENTH(store, "CLX", in.mch, s.water, s.dry_air, 0.0,
                                                  0.0, 0.0, 0.0, in.ta, in.release_temp);
            const double h = thermo::MIXENTH(store, "CLX", in.mch, s.water, s.dry_air, s.chem_solid,
                                             s.chem_liquid, s.ice, s.water_liquid, 273.16, 273.16);
            EXPECT_NEAR(h, target, 0.02 * s.water * 634900.0);
        }
    }
}

// The chemical's own freezing plateau, tested at its freezing point even
// below 273.16 K: chlorine frozen at 207 K (fixture CLF) in dry air. Clouds
// whose enthalpy lies between the all-solid and the all-liquid chlorine at
// 207 K sit there with part of the condensed chlorine frozen; just lighter
// clouds end colder with solid chlorine only, just denser ones warmer with
// liquid only, both within 1 K of the freezing point.
TEST(Mixthrm, ChemicalFreezingPlateau) {
    struct Case {
        double mch;
        bool on_plateau;
        bool liquid, solid;
    };
    const Case cases[] = {
        {75.0, false, false, true},
        {80.0, false, false, true},
        {81.0, true, true, true},
        {90.0, true, true, true},
        {105.0, true, true, true},
        {107.0, false, true, false},
        {115.0, false, true, false},
    };
    constexpr double kFreeze = 207.0;
    FixtureFolder folder;
    props::PropertyStore store;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "MCH=" << c.mch);
        const Inputs in{"CLF", c.mch, 0.8, 239.2, 100.0, 274.15, 0.0, 0.0};
        const thermo::CloudState cs = run(in);
        ASSERT_GT(cs.cloud_density, 0.0);
        if (c.on_plateau) {
            EXPECT_EQ(cs.cloud_temp, kFreeze);
        } else {
            EXPECT_NE(cs.cloud_temp, kFreeze);
            EXPECT_LT(std::fabs(cs.cloud_temp - kFreeze), 1.0);
        }
        const Split s = split_of(cs);
        EXPECT_EQ(s.chem_liquid > 0.0, c.liquid);
        EXPECT_EQ(s.chem_solid > 0.0, c.solid);
        EXPECT_EQ(s.water, 0.0);
        if (c.on_plateau) {
            // The split closes the balance at the freezing point to the
            // plateau search's resolution: its last step moves less than 0.01
            // of the chlorine between solid and liquid, which differ by the
            // heat of fusion (90268 J/kg).
            const double target = thermo::MIXENTH(store, "CLF", in.mch, 0.0, s.dry_air, 0.0,
                                                  in.liquid_fraction, 0.0, 0.0, in.ta,
                                                  in.release_temp);
            const double h = thermo::MIXENTH(store, "CLF", in.mch, 0.0, s.dry_air, s.chem_solid,
                                             s.chem_liquid, 0.0, 0.0, kFreeze, kFreeze);
            EXPECT_NEAR(h, target, 0.02 * in.mch * 90268.0);
        }
    }
}

}  // namespace
