// HF cloud model: two-phase, vapour-only and no-air answers checked against
// the mass balances, the searches' bounds, and the guarded steps.
#include "thermo/hfthrm.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "props/store.h"
#include "thermo/cloudstate.h"
#include "mixture_test_util.h"

namespace {

using thermo::CloudState;
using thermo::HfLimits;
using thermo::HfPath;
using thermo::HfReport;
using thermo::HfStop;

struct In {
    double mch, lf, trel, air, ta, rh, heat;
};

CloudState make(const In& in) {
    CloudState cs;
    cs.code = "HFX";
    cs.mch = in.mch;
    cs.liquid_fraction = in.lf;
    cs.release_temp = in.trel;
    cs.air_mass = in.air;
    cs.ta = in.ta;
    cs.rel_humidity = in.rh;
    cs.heat_added = in.heat;
    return cs;
}

std::string describe(const In& in) {
    return testing::PrintToString(std::array<double, 7>{in.mch, in.lf, in.trel, in.air, in.ta, in.rh, in.heat});
}

// Outputs no model writes, to show what a call leaves.
void make_dirty(CloudState& cs) {
    cs.cloud_temp = cs.cloud_density = cs.cloud_volume = -1.0;
    cs.liquid.fill(-2.0);
    cs.vapour.fill(-3.0);
}

void expect_codes(const CloudState& cs) {
    EXPECT_EQ(cs.species_count, 7);
    const char* codes[] = {"H2O", "AIR", "HF1", "HF2", "HF6", "HF8", "WHF"};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(cs.species[k], codes[k]) << k;
}

// "No result": the cleared state every cloud model leaves.
using mixture_test::expect_no_result;

// Ambient water of the air, mol per kg of moist air (the vapour-pressure
// correlation the model states for the air, mmHg at T in K).
double ambient_water_mol(double ta, double rh, double air_kg) {
    const double p = rh / 100.0 *
                     std::pow(10.0, 16.373 - 2818.6 / ta - 1.6908 * std::log10(ta) - 0.0057546 * ta +
                                        4.0073e-6 * ta * ta);
    const double y = p / 760.0;
    return air_kg * 1000.0 / (18.02 * y + 28.97 * (1.0 - y)) * y;
}

// HF units (mol) and water (mol) in the reported phases.
void totals(const CloudState& cs, double& hf_mol, double& water_mol) {
    const double mv = cs.vapour[7] * 1000.0, ml = cs.liquid[7] * 1000.0;  // g
    hf_mol = mv * (cs.vapour[2] + cs.vapour[3] + cs.vapour[4] + cs.vapour[5]) / 20.01 +
             mv * cs.vapour[6] / 38.03 + ml * cs.liquid[2] / 20.01;
    water_mol = mv * cs.vapour[0] / 18.02 + mv * cs.vapour[6] / 38.03 + ml * cs.liquid[0] / 18.02;
}

// What every two-phase or vapour-only answer must satisfy.
void expect_mixed_cloud(const CloudState& cs, const In& in) {
    expect_codes(cs);
    const double total = in.mch + in.air;
    EXPECT_NEAR(cs.cloud_density * cs.cloud_volume, total, 1e-9 * total);
    EXPECT_NEAR(cs.vapour[7] + cs.liquid[7], total, 1e-9 * total);
    double sum = 0.0;
    for (int k = 0; k < 7; ++k) {
        EXPECT_GE(cs.vapour[k], 0.0) << k;
        sum += cs.vapour[k];
    }
    EXPECT_NEAR(sum, 1.0, 1e-9);
    EXPECT_EQ(cs.vapour[8], 0.0);
    EXPECT_EQ(cs.liquid[8], 0.0);
    EXPECT_GT(cs.cloud_temp, 200.0);
    EXPECT_LT(cs.cloud_temp, 330.0);
}

struct PathCase {
    In in;
    HfPath path;
};

// Humid and dry air, liquid and vapour releases, chosen to reach each path.
const PathCase kCases[] = {
    {{1.0, 0.5, 292.7, 10.0, 298.15, 50.0, 0.0}, HfPath::two_phase},
    {{1.0, 0.0, 300.0, 2.0, 298.15, 100.0, 0.0}, HfPath::two_phase},
    {{1.0, 0.0, 292.7, 100.0, 298.15, 10.0, 0.0}, HfPath::two_phase},
    {{1.0, 0.5, 292.7, 10.0, 263.15, 100.0, 0.0}, HfPath::two_phase},
    {{2.0, 1.0, 292.7, 2000.0, 313.15, 100.0, 0.0}, HfPath::two_phase},
    // Dry air: pure liquid HF condenses (x = 1).
    {{1.0, 0.0, 250.0, 0.5, 263.15, 0.0, 0.0}, HfPath::two_phase},
    {{1.0, 1.0, 273.15, 1.0, 298.15, 0.0, 0.0}, HfPath::two_phase},
    // The two-phase search meets too many impossible states.
    {{1.0, 0.0, 292.7, 0.5, 263.15, 50.0, 0.0}, HfPath::vapour_only},
    {{1.0, 0.5, 300.0, 0.5, 263.15, 10.0, 0.0}, HfPath::vapour_only},
    {{1.0, 0.5, 292.7, 10.0, 298.15, 0.0, 0.0}, HfPath::vapour_only},
    {{1.0, 0.0, 292.7, 100.0, 298.15, 0.0, 0.0}, HfPath::vapour_only},
};

TEST(Hfthrm, AnswersCloseTheMassBalances) {
    for (const PathCase& c : kCases) {
        SCOPED_TRACE(describe(c.in));
        CloudState cs = make(c.in);
        make_dirty(cs);
        const HfReport r = thermo::hf_cloud(cs, HfLimits{});
        ASSERT_EQ(r.path, c.path);
        expect_mixed_cloud(cs, c.in);
        double hf = 0.0, water = 0.0;
        totals(cs, hf, water);
        const double hf0 = c.in.mch * 1000.0 / 20.01;
        const double w0 = ambient_water_mol(c.in.ta, c.in.rh, c.in.air);
        if (c.path == HfPath::two_phase) {
            // One-sided closure: both balances a little over, never under
            // by more than round-off.
            EXPECT_GT(hf, hf0 * (1.0 - 1e-9));
            EXPECT_LE(hf, 1.0105 * hf0);
            if (c.in.rh > 0.0) {
                EXPECT_GE(water, w0 * (1.0 - 1e-4));
                EXPECT_LE(water, 1.0105 * w0);
            } else {
                EXPECT_EQ(water, 0.0);
                EXPECT_EQ(cs.liquid[2], 1.0);  // pure liquid HF
            }
            ASSERT_GT(cs.liquid[7], 0.0);
            EXPECT_NEAR(cs.liquid[0] + cs.liquid[2], 1.0, 1e-12);
            EXPECT_LE(cs.cloud_temp, 273.15 + 50.5);
        } else {
            for (int k = 0; k < thermo::kSpecies; ++k) EXPECT_EQ(cs.liquid[k], 0.0) << k;
            EXPECT_GT(r.failures, HfLimits{}.failure_limit);
            // The pressure passes put the HF into the vapour to within a few percent.
            EXPECT_NEAR(hf, hf0, 0.03 * hf0);
        }
    }
}

TEST(Hfthrm, HeatAddedCountsOnlyInTheVapourOnlySearch) {
    const In two{1.0, 0.5, 292.7, 10.0, 298.15, 50.0, 0.0};
    CloudState a = make(two), b = make(two);
    b.heat_added = 5.0e5;
    ASSERT_EQ(thermo::hf_cloud(a, HfLimits{}).path, HfPath::two_phase);
    ASSERT_EQ(thermo::hf_cloud(b, HfLimits{}).path, HfPath::two_phase);
    EXPECT_EQ(a.cloud_temp, b.cloud_temp);
    EXPECT_EQ(a.cloud_density, b.cloud_density);

    const In vap{1.0, 0.5, 292.7, 10.0, 298.15, 0.0, 0.0};
    CloudState c = make(vap), d = make(vap);
    d.heat_added = 2.0e5;  // J into about 11 kg of cloud
    ASSERT_EQ(thermo::hf_cloud(c, HfLimits{}).path, HfPath::vapour_only);
    ASSERT_EQ(thermo::hf_cloud(d, HfLimits{}).path, HfPath::vapour_only);
    // Warmer, but by less than Q over the sensible heat capacity of the gas
    // (6.96 cal/(mol K) for about 395 mol: 17 K), since the HF vapour also
    // dissociates as it warms.
    EXPECT_GT(d.cloud_temp, c.cloud_temp + 1.0);
    EXPECT_LT(d.cloud_temp, c.cloud_temp + 2.0e5 / 4.184 / (6.96 * 395.0));
    EXPECT_LT(d.cloud_density, c.cloud_density);
}

TEST(Hfthrm, NoAirGivesTheReleasedHfAlone) {
    struct Case {
        double lf, trel, air;
    };
    const Case cases[] = {{0.0, 292.7, 0.0}, {0.3, 292.7, 0.0}, {1.0, 250.0, 0.0}, {0.3, 300.0, 0.0001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lf=" << c.lf << " Trel=" << c.trel << " air=" << c.air);
        CloudState cs = make({2.0, c.lf, c.trel, c.air, 298.15, 50.0, 0.0});
        make_dirty(cs);
        EXPECT_EQ(thermo::hf_cloud(cs, HfLimits{}).path, HfPath::no_air);
        expect_codes(cs);
        EXPECT_EQ(cs.cloud_temp, c.trel);
        EXPECT_EQ(cs.liquid[2], 1.0);
        EXPECT_DOUBLE_EQ(cs.liquid[7], c.lf * 2.0);
        EXPECT_DOUBLE_EQ(cs.vapour[7], (1.0 - c.lf) * 2.0);
        EXPECT_NEAR(cs.cloud_density * cs.cloud_volume, 2.0, 1e-12);
        // The released vapour's species (mole fractions of pure HF vapour).
        EXPECT_NEAR(cs.vapour[2] + cs.vapour[3] + cs.vapour[4] + cs.vapour[5], 1.0, 0.001);
        EXPECT_EQ(cs.vapour[0], 0.0);
        EXPECT_EQ(cs.vapour[1], 0.0);
        EXPECT_EQ(cs.vapour[6], 0.0);
        // Denser than HF monomer gas, at most the liquid's 1200 kg/m3.
        EXPECT_GT(cs.cloud_density, 101325.0 * 0.02001 / (8.314 * c.trel));
        EXPECT_LE(cs.cloud_density, 1200.0 + 1e-9);
    }
    // Just above 0.1 g of air the mixed-cloud searches run.
    CloudState cs = make({2.0, 0.3, 300.0, 0.00011, 298.15, 50.0, 0.0});
    EXPECT_NE(thermo::hf_cloud(cs, HfLimits{}).path, HfPath::no_air);
    // With a mere trace of air the vapour-only passes can push the HF pressure
    // past 760 mmHg (a negative air share): that is no state, not an answer.
    CloudState trace = make({1.0, 0.8, 300.0, 0.00011, 310.0, 100.0, 1.0e5});
    const HfReport r = thermo::hf_cloud(trace, HfLimits{});
    if (r.path == HfPath::no_result) {
        EXPECT_EQ(trace.cloud_density, 0.0);
    } else {
        for (int k = 0; k < 7; ++k) EXPECT_GE(trace.vapour[static_cast<std::size_t>(k)], -0.001) << k;
        EXPECT_LT(trace.cloud_density, 1200.0);
    }
}

TEST(Hfthrm, EachBoundEndsInNoResult) {
    struct Case {
        const char* what;
        In in;
        HfLimits limits;
        HfStop stop;
    };
    HfLimits newton;
    newton.newton_iterations = 2;
    HfLimits secant;
    secant.secant_iterations = 1;
    HfLimits few_passes;
    few_passes.hfspec_max_passes = 3;
    HfLimits patient;
    patient.failure_limit = 1000;  // never gives up on two phases
    const Case cases[] = {
        {"two-phase iterations", {1.0, 0.5, 292.7, 10.0, 298.15, 50.0, 0.0}, newton, HfStop::newton_bound},
        {"secant iterations", {1.0, 0.5, 292.7, 10.0, 298.15, 0.0, 0.0}, secant, HfStop::secant_bound},
        {"HFSPEC passes", {1.0, 0.5, 292.7, 10.0, 298.15, 50.0, 0.0}, few_passes, HfStop::hfspec_cap},
        {"failure count", {1.0, 0.5, 292.7, 10.0, 298.15, 0.0, 0.0}, patient, HfStop::newton_bound},
        // The two-phase iterate is held at 50 degC while the answer lies above.
        {"50 degC ceiling", {1.0, 0.5, 292.7, 10.0, 313.15, 100.0, 0.0}, HfLimits{}, HfStop::newton_bound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CloudState cs = make(c.in);
        make_dirty(cs);
        const HfReport r = thermo::hf_cloud(cs, c.limits);
        EXPECT_EQ(r.path, HfPath::no_result);
        EXPECT_EQ(r.stop, c.stop);
        expect_no_result(cs);
    }
}

TEST(Hfthrm, PressurePassBoundLetsTheVapourSearchGoOn) {
    const In in{1.0, 0.5, 292.7, 10.0, 298.15, 0.0, 0.0};
    HfLimits one;
    one.pressure_passes = 1;
    CloudState cs = make(in);
    const HfReport r = thermo::hf_cloud(cs, one);
    EXPECT_EQ(r.path, HfPath::vapour_only);
    EXPECT_GT(r.pass_limit_hits, 0);
    expect_mixed_cloud(cs, in);
}

TEST(Hfthrm, BadInputsGiveNoResult) {
    const In cases[] = {
        {0.0, 0.5, 292.7, 10.0, 298.15, 50.0, 0.0},     // no chemical (CLUDCC sends this to the generic model)
        {-1.0, 0.5, 292.7, 10.0, 298.15, 50.0, 0.0},
        {1.0, 0.5, 292.7, 10.0, 375.0, 100.0, 0.0},     // ambient water above 760 mmHg
        {1.0, 0.5, NAN, 10.0, 298.15, 50.0, 0.0},
    };
    for (const In& in : cases) {
        SCOPED_TRACE(describe(in));
        CloudState cs = make(in);
        make_dirty(cs);
        const HfReport r = thermo::hf_cloud(cs, HfLimits{});
        EXPECT_EQ(r.stop, HfStop::bad_input);
        expect_no_result(cs);
    }
}

TEST(HfthrmSteps, NewtonStepSolvesALinearSystemAndRefusesASingularOne) {
    // rw = 2x + 3t - 1, rf = x - t + 4 from (0, 0) with dt = 0.5: one step to
    // the root (-2.2, 1.8).
    double dx = 0.0, dt = 0.0;
    ASSERT_TRUE(thermo::hf_newton_step({-1.0, -0.96, 0.5}, {4.0, 4.02, 3.5}, 0.5, dx, dt));
    EXPECT_NEAR(dx, -2.2, 1e-9);
    EXPECT_NEAR(dt, 1.8, 1e-9);
    // Residuals that do not move: zero determinant, step left untouched.
    dx = dt = 7.0;
    EXPECT_FALSE(thermo::hf_newton_step({1.0, 1.0, 1.0}, {2.0, 2.0, 2.0}, 0.5, dx, dt));
    EXPECT_FALSE(thermo::hf_newton_step({1.0, 2.0, 3.0}, {2.0, 4.0, 6.0}, 1.0, dx, dt));  // parallel rows
    EXPECT_FALSE(thermo::hf_newton_step({1.0, INFINITY, 3.0}, {2.0, 4.0, 6.0}, 1.0, dx, dt));
    EXPECT_EQ(dx, 7.0);
    EXPECT_EQ(dt, 7.0);
}

TEST(HfthrmSteps, SecantAndPressureStepsRefuseEqualValues) {
    double t_new = 99.0;
    ASSERT_TRUE(thermo::hf_secant_step(0.0, -10.0, -9.0, 0.5, t_new));  // E = 2 (t - 5)
    EXPECT_NEAR(t_new, 5.0, 1e-12);
    t_new = 99.0;
    EXPECT_FALSE(thermo::hf_secant_step(0.0, -10.0, -10.0, 0.5, t_new));
    EXPECT_EQ(t_new, 99.0);

    double p = 100.0;
    ASSERT_TRUE(thermo::hf_pressure_step(p, 3.0, 3.5));  // d = 25 (p - 99.88)
    EXPECT_NEAR(p, 100.0 - 3.0 * 0.02 / 0.5, 1e-12);
    p = 100.0;
    EXPECT_FALSE(thermo::hf_pressure_step(p, 3.0, 3.0));
    EXPECT_EQ(p, 100.0);
}

TEST(HfthrmSteps, EnergyClosureNeedsNoDivisionByB) {
    struct Case {
        double e, b;
        bool closed;
    };
    const Case cases[] = {
        {0.5, 100.0, true}, {1.0, 100.0, true}, {1.5, 100.0, false}, {-1.0, -100.0, true},
        {-1.5, 100.0, false}, {0.0, 0.0, true}, {1e-300, 0.0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thermo::hf_energy_closed(c.e, c.b), c.closed) << c.e << " " << c.b;
    }
}

TEST(Hfthrm, DispatcherRoutesHfxHereUpToAThousandKgOfAirPerKg) {
    props::PropertyStore store;
    thermo::ThermoContext ctx{store};
    const In in{1.0, 0.5, 292.7, 1000.0, 298.15, 50.0, 0.0};
    CloudState direct = make(in);
    thermo::clear_results(direct);
    thermo::HFTHRM(ctx, direct);
    CloudState through = make(in);
    make_dirty(through);
    thermo::CLUDCC(ctx, through);
    EXPECT_GT(through.cloud_density, 0.0);
    EXPECT_EQ(through.cloud_temp, direct.cloud_temp);
    EXPECT_EQ(through.cloud_density, direct.cloud_density);
    EXPECT_EQ(through.cloud_volume, direct.cloud_volume);
    EXPECT_EQ(through.species, direct.species);
    EXPECT_EQ(through.liquid, direct.liquid);
    EXPECT_EQ(through.vapour, direct.vapour);
    EXPECT_EQ(through.solid, direct.solid);
}

}  // namespace

// Near-tie states: the two-phase search ends with residuals within round-off
// of zero, where accepting only strictly positive residuals let the last bits
// decide. With a strict "both residuals above 0" rule the seven air masses
// (the state's, and 1 to 3 ulps either side) gave the paths in the comment
// (0 two-phase, 1 vapour only, 3 no result); each now gives one path and one
// cloud temperature.
TEST(Hfthrm, BranchDoesNotDependOnTheLastBitsOfTheAirMass) {
    struct Tie {
        In in;
        const char* strict_paths;  // for the record: what the strict rule gave
    };
    const Tie ties[] = {
        {{1.5384799172439254, 0.028812628903238914, 282.29415453993613, 2.7925621266604077, 266.86793887098452, 7.2677269614459226, 0.0}, "0101111"},
        {{145.39576230464087, 0.20200413207319737, 286.64903355539815, 43649.932307453804, 256.42322989242808, 1.4216799370860793, 0.0}, "3000000"},
        {{2.29278152508844, 0.84828538129411546, 286.88474296720466, 7.4657015079302269, 272.70365034358281, 15.798765738547878, 0.0}, "0033333"},
        {{416.98519008158326, 0.5749738087460986, 288.16388922509066, 863.86456665765468, 260.38395665325203, 45.50964226265706, 0.0}, "3303000"},
        {{637.22146255997961, 0.62884745168804723, 255.57444611391531, 3540.314630195347, 254.35949607190784, 41.633127607983333, 0.0}, "0333303"},
        {{0.13025796245648155, 0.88424522627124236, 258.33572580467063, 0.59145643102620971, 279.8736217362457, 0.40053733197124497, 0.0}, "0000111"},
        {{12.075350289201392, 0.23549880435116685, 268.95063862468879, 38.281431598991425, 254.63759887137329, 55.648235419092316, 0.0}, "3030033"},
        {{863.30575365826212, 0.67820323279395911, 289.10129986804225, 126750.94404807726, 251.04161656680213, 26.006208101686727, 0.0}, "3300300"},
        {{0.29796251461116197, 0.15919390581001203, 264.05930652066723, 1.034163894688475, 250.19717502885527, 86.538857484863357, 0.0}, "3333330"},
        {{44.52021903392864, 0.75540528451601308, 287.36951634077366, 222.59378226686567, 250.64335765070845, 77.740857752086001, 0.0}, "0000011"},
    };
    for (const Tie& tie : ties) {
        SCOPED_TRACE(describe(tie.in) + " strict rule: " + tie.strict_paths);
        In in = tie.in;
        for (int k = 0; k < 3; ++k) in.air = std::nextafter(in.air, 0.0);
        CloudState first;
        HfPath first_path = HfPath::no_result;
        for (int k = 0; k < 7; ++k) {
            CloudState cs = make(in);
            const HfReport r = thermo::hf_cloud(cs, HfLimits{});
            EXPECT_EQ(r.path, HfPath::two_phase) << "ulp " << k - 3;
            if (k == 0) {
                first = cs;
                first_path = r.path;
            } else {
                EXPECT_EQ(r.path, first_path) << "ulp " << k - 3;
                EXPECT_NEAR(cs.cloud_temp, first.cloud_temp, 1e-9 * first.cloud_temp) << "ulp " << k - 3;
                EXPECT_NEAR(cs.cloud_density, first.cloud_density, 1e-6 * first.cloud_density) << "ulp " << k - 3;
            }
            in.air = std::nextafter(in.air, 1e300);
        }
    }
}

// The round-off bound is relative to the residual's scale and never a
// licence for a residual that is not finite.
TEST(HfthrmSteps, RoundOffBoundScalesWithTheTermsOfTheResidual) {
    const double eps = std::numeric_limits<double>::epsilon();
    EXPECT_DOUBLE_EQ(thermo::hf_round_off_bound(1.0, 0.0, 1.0, 1.0), thermo::kRoundOffUlps * eps * 2.0);
    // Terms 1000 times the reference amount: a 1000 times wider band.
    EXPECT_DOUBLE_EQ(thermo::hf_round_off_bound(500.0, 500.0, 1.0, 1.0), thermo::kRoundOffUlps * eps * 1001.0);
    EXPECT_LT(thermo::hf_round_off_bound(500.0, 500.0, 1.0, 1.0), 1e-8);  // far inside the 0.01 tolerance
    EXPECT_EQ(thermo::hf_round_off_bound(1.0, std::numeric_limits<double>::infinity(), 1.0, 1.0), 0.0);
    EXPECT_EQ(thermo::hf_round_off_bound(1.0, std::nan(""), 1.0, 1.0), 0.0);
    EXPECT_EQ(thermo::hf_round_off_bound(1.0, 1.0, 1.0, 0.0), 0.0);
}
