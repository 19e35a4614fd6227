// Dispersion driver, with the real cloud chemistry and the chlorine property
// file: grid header by release mode, ambient air, level-of-concern default,
// ppm conversion, pre-travel shift, the dose hook, and the physical sanity of
// whole puff and plume runs.
#include <gtest/gtest.h>

#include <cmath>

#include "model/driver.h"
#include "model/grid.h"
#include "model/puff.h"
#include "props/store.h"

namespace model {
namespace {

constexpr double kP = 101325.0;
constexpr double kTA = 293.2;

// The chlorine example cases: 1 tonne puff in neutral weather at 3 m/s, and
// a 5 kg/s plume at 2 m/s (both with 82 % liquid flashing at 239.2 K).
struct ExampleRun {
    props::PropertyStore store;
    thermo::ThermoContext ctx{store, kP, 0.0};
    ModelInput in;
    Source& src = in.source;
    Atmosphere& atm = in.atmosphere;
    DispersionResult result;
    TrackGrid g;

    explicit ExampleRun(std::int32_t mode) {
        props::PROPIN(store);
        in.chem_code = "CLX";
        in.contour.level_of_concern = mode == 1 ? 10.0 : 3.0;
        atm.wind_speed = mode == 1 ? 3.0 : 2.0;
        atm.friction_velocity = mode == 1 ? 0.267 : 0.18;
        atm.pressure = kP;
        atm.air_temp = kTA;
        atm.relative_humidity = 70.0;
        atm.stability_crosswind = atm.stability_vertical = 4.0;
        atm.roughness = 0.1;
        atm.ground_temp = kTA;
        atm.averaging_time = 10.0;
        src.release_mode = mode;
        src.amount = mode == 1 ? 1000.0 : 5.0;
        src.release_temp = 239.2;
        src.liquid_fraction = 0.82;
        src.initial_air = mode == 1 ? 500.0 : 2.5;
        src.initial_radius = mode == 1 ? 10.0 : 3.0;
    }
    void go(std::int32_t mode) {
        src.release_mode = mode;
        result = disperse(ctx, in, g);
    }
    void go() { result = disperse(ctx, in, g); }
};

TEST(Driver, AmbientAirDensity) {
    props::PropertyStore store;
    props::PROPIN(store);
    thermo::ThermoContext ctx{store, kP, 0.0};
    for (double ta : {263.15, 293.2, 313.0}) {
        SCOPED_TRACE(ta);
        const double dry = kP * 0.02897 / (8.314 * ta);
        EXPECT_NEAR(ambient_air_density(ctx, "CLX", ta, 0.0), dry, 1e-9 * dry);
        // Any chemical other than HF asks for the air under the code "CLX".
        EXPECT_DOUBLE_EQ(ambient_air_density(ctx, "AMA", ta, 0.0), ambient_air_density(ctx, "CLX", ta, 0.0));
        // Water vapour is lighter than dry air.
        EXPECT_LT(ambient_air_density(ctx, "CLX", ta, 70.0), dry);
    }
}

TEST(Driver, GridHeaderByReleaseMode) {
    for (std::int32_t mode : {1, 2}) {
        SCOPED_TRACE(mode);
        ExampleRun r(mode);
        r.go();
        EXPECT_EQ(r.g.at(1, 1), -1.0);
        EXPECT_EQ(r.g.at(1, 4), static_cast<double>(mode));
        EXPECT_EQ(r.g.at(1, 2), r.g.n);
        for (int j : {5, 6, 7, 8}) EXPECT_EQ(r.g.at(1, j), -2.0);
        EXPECT_EQ(r.g.at(1, 9), 0.1);
        EXPECT_EQ(r.g.at(1, 24), 5000.0);
        EXPECT_EQ(r.g.at(1, 25), 0.1);
        EXPECT_EQ(r.g.at(1, 40), 5000.0);
    }
}

TEST(Driver, OtherReleaseModesLeaveTheInitialisedGrid) {
    for (std::int32_t mode : {0, 3, 5}) {
        SCOPED_TRACE(mode);
        ExampleRun r(1);
        r.g.n = 37;
        r.g.at(50, 4) = 9.0;  // left over from an earlier run
        r.go(mode);
        EXPECT_EQ(r.g.n, 37);  // N keeps its previous value
        for (int i = 1; i <= kRows; ++i) ASSERT_EQ(r.g.at(i, 1), -2.0);
        for (int j = 2; j <= 8; ++j) EXPECT_EQ(r.g.at(1, j), -2.0);
        for (int i = 2; i <= kRows; ++i)
            for (int j = 2; j <= kCols; ++j) ASSERT_EQ(r.g.at(i, j), 0.0);
        EXPECT_EQ(r.result.pretravel_distance, 0.0);
    }
}

TEST(Driver, LevelOfConcernZeroMeansTheChemicalsDefault) {
    // Chlorine's default level of concern is 3 ppm; a given level stands.
    // (The main program puts the result into the model input, for the plume
    // and the puff alike: a zero threshold would leave the puff's passive
    // search without an end. tests/run/dispmod_test.cpp runs such a deck.)
    props::PropertyStore store;
    props::PROPIN(store);
    EXPECT_EQ(level_of_concern_default(store, "CLX", 0.0), 3.0);
    EXPECT_EQ(level_of_concern_default(store, "CLX", 25.0), 25.0);
    for (std::int32_t mode : {1, 2}) {
        SCOPED_TRACE(mode);
        ExampleRun three(mode);
        three.in.contour.level_of_concern = 3.0;
        three.go();
        EXPECT_EQ(three.g.level, 3.0);
        // The run ends where the passive peak falls to 3 ppm.
        if (three.g.n < kRows) {
            EXPECT_LE(three.g.at(three.g.n, 4), 3.0 * (1 + 1e-9));
        }
        EXPECT_GT(three.g.at(three.g.n - 1, 4), 3.0);
    }
}

TEST(Driver, WholeRunsArePhysicallySane) {
    for (std::int32_t mode : {1, 2}) {
        SCOPED_TRACE(mode);
        ExampleRun r(mode);
        r.go();
        const TrackGrid& g = r.g;
        const int n = g.n;
        const int i0 = static_cast<int>(g.at(1, 3));
        ASSERT_GE(n, 3);
        ASSERT_GE(i0, 2);
        ASSERT_LT(i0, n);  // these cases become passive before the level is reached
        EXPECT_EQ(g.level, r.in.contour.level_of_concern);
        for (int i = 3; i <= i0; ++i) {
            // Dense phase: the smoothed peak never exceeds the top-hat value.
            EXPECT_LE(g.at(i, 4), g.at(i, 8)) << "row " << i;
            EXPECT_GT(g.at(i, 2), g.at(i - 1, 2)) << "row " << i;
            EXPECT_GT(g.at(i, 1), g.at(i - 1, 1)) << "row " << i;
        }
        for (int i = i0 + 1; i <= n; ++i) {
            EXPECT_EQ(g.row_temp[static_cast<std::size_t>(i)], kTA);
            EXPECT_EQ(g.at(i, 3), r.atm.wind_speed);
            // Passive phase: the peak falls monotonically with distance.
            if (i > i0 + 1) {
                EXPECT_LT(g.at(i, 4), g.at(i - 1, 4)) << "row " << i;
            }
        }
        // Every row but the last lies above the level of concern (the passive
        // rows are at the ambient temperature, where the threshold is the level).
        if (n < kRows) {
            EXPECT_LE(g.at(n, 4), r.in.contour.level_of_concern * (1 + 1e-9));
        }
        for (int i = i0 + 1; i < n; ++i) EXPECT_GT(g.at(i, 4), r.in.contour.level_of_concern);
        // The flashing release cools the cloud below the ambient temperature.
        EXPECT_LT(g.row_temp[2], kTA);
    }
}

TEST(Driver, LargeStablePlumeEndsAtItsLevelFarOut) {
    // 1000 kg/s of chlorine in stable air at 1.5 m/s with a level of 0.1 ppm
    // stays above the level for about 4.0E7 m: the passive rows are spread
    // out to that crossing, and the last row is the first at the level.
    ExampleRun r(2);
    r.in.contour.level_of_concern = 0.1;
    r.atm.wind_speed = 1.5;
    r.atm.friction_velocity = 0.09;
    r.atm.stability_crosswind = r.atm.stability_vertical = 6.0;
    r.src.amount = 1000.0;
    r.src.initial_air = 500.0;
    r.go();
    const TrackGrid& g = r.g;
    ASSERT_GT(g.at(1, 3), 2.0);
    ASSERT_LT(g.at(1, 3), g.n);
    EXPECT_GT(g.at(g.n, 2), 1.0e7);
    EXPECT_LE(g.at(g.n, 4), 0.1 * (1 + 1e-9));
    EXPECT_GT(g.at(g.n - 1, 4), 0.1);
}

TEST(Driver, PuffInLightWindNeverRunsUpwind) {
    // Two puffs whose explicit momentum balance diverges: 14.7 t of warm
    // chlorine in a light wind over rough ground (the side shear integral
    // turns negative as the puff spreads), and 544 kg of cold chlorine in a
    // stable 0.86 m/s wind (the explicit step swings the speed to -2.4E10 m/s
    // and the puff to -1.4E13 m). No speed falls below -u, the puff stays
    // near its source instead of running off upwind, and every row holds
    // numbers.
    struct Light {
        double u, ustar, s1, s2, z0, tg, ta, rh, p, avg, amount, air, lf, trel, radius, heat, pre_speed;
    };
    const Light cases[] = {
        {1.858, 0.135, 4.67, 4.67, 0.24056, 300.7, 307.1, 57.0, kP, 10.0, 14685.32448992449, 5.0 * 14685.32448992449,
         0.079, 317.6, 13.2019, 1.0e5, 0.0},
        {0.856, 0.045, 5.06, 5.84, 0.03, 262.8, 271.2, 0.0, 102261.9, 3.0, 544.2, 0.0, 0.82, 259.9, 20.5671, 0.0, 3.86},
    };
    for (const Light& c : cases) {
        SCOPED_TRACE(c.amount);
        ExampleRun r(1);
        r.atm.wind_speed = c.u;
        r.atm.friction_velocity = c.ustar;
        r.atm.stability_crosswind = c.s1;
        r.atm.stability_vertical = c.s2;
        r.atm.roughness = c.z0;
        r.atm.ground_temp = c.tg;
        r.atm.relative_humidity = c.rh;
        r.atm.pressure = c.p;
        r.atm.averaging_time = c.avg;
        r.atm.air_temp = c.ta;
        r.src.amount = c.amount;
        r.src.initial_air = c.air;
        r.src.liquid_fraction = c.lf;
        r.src.release_temp = c.trel;
        r.src.initial_radius = c.radius;
        r.src.heat_added = c.heat;
        r.src.pretravel_speed = c.pre_speed;
        r.go();
        const TrackGrid& g = r.g;
        ASSERT_GT(g.n, 2);
        for (int i = 1; i <= g.n; ++i)
            for (int j = 1; j <= kCols; ++j) ASSERT_TRUE(std::isfinite(g.at(i, j))) << "row " << i << " column " << j;
        for (int i = 2; i <= g.n; ++i) {
            EXPECT_GE(g.at(i, 3), -c.u) << "row " << i;
            EXPECT_GT(g.at(i, 2), -1000.0) << "row " << i;
            EXPECT_LT(g.at(i, 2), 1.0e6) << "row " << i;
        }
    }
}

TEST(Driver, PpmConversionGivesTheMoleFractionOfPureVapour) {
    // Pure chlorine vapour at the ambient temperature, no air: one million ppm.
    for (std::int32_t mode : {1, 2}) {
        SCOPED_TRACE(mode);
        ExampleRun r(mode);
        r.src.liquid_fraction = 0.0;
        r.src.initial_air = 0.0;
        r.src.release_temp = kTA;
        r.go();
        EXPECT_NEAR(r.g.at(2, 8), 1.0e6, 1.0);
        EXPECT_NEAR(r.g.row_temp[2], kTA, 1e-9);
    }
}

TEST(Driver, ThresholdAndPpmFactorForNox) {
    const double mw = 92.01;
    const double thr = threshold_kg_m3(10.0, mw, kP, kTA, "SO2");
    EXPECT_NEAR(thr, 10.0 * mw * kP / (kTA * 8.314e9), 1e-18);
    EXPECT_DOUBLE_EQ(threshold_kg_m3(10.0, mw, kP, kTA, "NOX"), thr / 2.0);
    EXPECT_DOUBLE_EQ(ppm_factor(mw, kP, "NOX"), 2.0 * ppm_factor(mw, kP, "SO2"));
    EXPECT_DOUBLE_EQ(threshold_kg_m3(10.0, mw, kP, kTA, "nox"), thr);  // codes are case-sensitive
    // At the ambient temperature the threshold converts back to the level.
    EXPECT_NEAR(thr * ppm_factor(mw, kP, "SO2") * kTA, 10.0, 1e-12);
}

TEST(Driver, PreTravelShift) {
    ExampleRun base1(1), base2(2);
    base1.go();
    base2.go();

    struct Case {
        std::int32_t mode;
        double x, s;           // pre-travel distance and speed in the deck
        double dx, dt;         // expected shift of distance and time
        double x_out, s_out;   // values used (the dispersion result)
        const char* what;
    };
    const Case cases[] = {
        {1, 500.0, 0.0, 500.0, 500.0 / 3.0, 500.0, 3.0, "puff, speed 0: the wind speed"},
        {1, 500.0, 5.0, 500.0, 100.0, 500.0, 5.0, "puff with its own speed"},
        {1, 0.0, 5.0, 0.0, 0.0, 0.0, 5.0, "puff without distance: no shift"},
        {2, 1000.0, 0.0, 0.0, 0.0, 1000.0, 0.0, "plume, speed 0: no shift at all"},
        {2, 1000.0, 4.0, 1000.0, 250.0, 1000.0, 4.0, "plume with speed"},
        {2, 0.0, 4.0, 0.0, 0.0, 0.0, 4.0, "plume without distance: row 2 time (0) x speed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExampleRun r(c.mode);
        r.src.pretravel_distance = c.x;
        r.src.pretravel_speed = c.s;
        r.go();
        const TrackGrid& b = c.mode == 1 ? base1.g : base2.g;
        ASSERT_EQ(r.g.n, b.n);
        for (int i = 2; i <= r.g.n; ++i) {
            EXPECT_NEAR(r.g.at(i, 2) - b.at(i, 2), c.dx, 1e-9) << "row " << i;
            EXPECT_NEAR(r.g.at(i, 1) - b.at(i, 1), c.dt, 1e-9) << "row " << i;
            EXPECT_EQ(r.g.at(i, 4), b.at(i, 4));
        }
        EXPECT_EQ(r.result.pretravel_distance, c.x_out);
        EXPECT_EQ(r.result.pretravel_speed, c.s_out);
    }
}

TEST(Driver, DoseAccumulationRunsOnlyForDoseContours) {
    for (std::int32_t kind : {0, 1}) {
        SCOPED_TRACE(kind);
        ExampleRun r(2);
        r.in.contour.kind = kind;
        r.in.contour.dose_options = {1, 0, 1, 0};
        r.go();
        double most = 0.0;
        for (int i = 2; i <= r.g.n; ++i) most = std::max(most, r.g.at(i, 7));
        if (kind == 0) {
            EXPECT_EQ(most, 0.0);
        } else {
            EXPECT_GT(most, 0.0);
        }
    }
}

}  // namespace
}  // namespace model
