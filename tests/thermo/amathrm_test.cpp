// AMAVLE, the ammonia-water equilibrium chart, and AMATHRM, the ammonia cloud
// model, with ammonia from the fixture property file.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "props/store.h"
#include "tests/thermo/mixture_test_util.h"
#include "thermo/amathrm.h"
#include "thermo/cloudstate.h"
#include "thermo/mixthrm.h"

namespace {

using mixture_test::cloud;
using mixture_test::FixtureFolder;
using mixture_test::Inputs;
using mixture_test::kMass;
using mixture_test::kMoles;

constexpr double kPsia = 6894.8;          // Pa
constexpr double kBtuPerLb = 2325.9632;   // J/kg
constexpr double kP = 101325.0;

// The chart as published: rows x = 0.0 .. 1.0, columns 1, 3, .., 19 psia.
using Row = std::array<double, 10>;
using Table = std::array<Row, 11>;
// Bubble temperature, degF.
constexpr Table kTemp = {{
    {101.8, 141.5, 162.2, 176.8, 188.3, 197.8, 205.9, 213, 219.4, 225.2},
    {49.6, 87.5, 108.1, 122.5, 133.2, 142.4, 150.5, 157.9, 164.5, 170.5},
    {12.4, 50.6, 70.4, 84.1, 94.6, 103.2, 110.8, 117.7, 123.8, 129.4},
    {-16.3, 18.6, 37.6, 51.1, 61, 69.4, 77, 83.8, 89.5, 94.8},
    {-40.3, -9.1, 8.9, 21.1, 30.8, 38.6, 45.9, 52.3, 57.8, 62.7},
    {-64, -33.5, -16.7, -4.9, 4, 11.4, 18.2, 24.3, 29.5, 34.3},
    {-83.4, -53.4, -37.4, -26.2, -17, -9.7, -3.4, 2.1, 7.4, 12.2},
    {-95.1, -63.9, -48.5, -37.9, -29.4, -22.5, -16.1, -10.4, -5.6, -0.8},
    {-99.6, -71, -56, -45.2, -36.8, -30.1, -23.8, -18.3, -13.5, -9.2},
    {-102.6, -74.7, -60.3, -50.1, -42.2, -35.5, -29.4, -24, -19.3, -15.1},
    {-105, -77.6, -63.1, -52.9, -44.8, -38.1, -32.4, -27.3, -22.7, -18.6},
}};
// Saturated liquid enthalpy, BTU/lb.
constexpr Table kLiquid = {{
    {69.7, 109.3, 130.1, 144.7, 156.2, 165.7, 173.8, 181, 187.5, 193.3},
    {-16.6, 21.8, 42.7, 57.3, 68.4, 77.8, 86, 93.5, 100.3, 106.4},
    {-85.7, -46.7, -26.3, -12.3, -1.3, 7.5, 15.4, 22.6, 28.9, 34.7},
    {-141.8, -106.1, -86.8, -72.8, -62.5, -53.8, -45.9, -38.9, -32.9, -27.3},
    {-182.2, -150.4, -131.8, -119.4, -109.3, -101.3, -93.7, -87, -81.3, -76.1},
    {-208.6, -177.1, -159.7, -147.6, -138.4, -130.7, -123.7, -117.4, -112, -107},
    {-219.8, -190.4, -174.1, -162.5, -153.2, -145.5, -139.1, -133.4, -127.8, -122.6},
    {-217.6, -185.6, -169.5, -158.5, -149.7, -142.4, -135.8, -129.8, -124.6, -120},
    {-200.9, -169.9, -153.4, -143.9, -134.3, -127.1, -120.5, -114.8, -109.8, -104.9},
    {-176.7, -146.2, -131, -120.1, -111.7, -104.6, -98.1, -92.3, -87.3, -82.8},
    {-146, -117.6, -102.4, -91.6, -83.1, -75.9, -69.8, -64.3, -59.5, -55},
}};
// Saturated vapour enthalpy, BTU/lb.
constexpr Table kVapour = {{
    {1105, 1122, 1130.6, 1136.4, 1141, 1144.8, 1147.9, 1150.6, 1152.9, 1155},
    {678, 696, 712, 726, 738, 748.1, 756.9, 764.8, 772, 778.4},
    {586.2, 598.5, 609.4, 618.8, 626.7, 633.3, 639.1, 643.1, 649.2, 653.8},
    {551, 557.6, 567.2, 574.8, 581.2, 586.3, 590.7, 594.5, 597.8, 601},
    {539, 543.7, 548, 552.3, 556.7, 561.3, 565.4, 568.8, 571.5, 573.9},
    {522, 528.6, 534.4, 539.4, 543.6, 547.3, 550.4, 552.8, 554.5, 556.3},
    {510.9, 517.7, 523.7, 528.6, 532.6, 535.6, 538.2, 540.6, 542.8, 544.9},
    {505.5, 513.3, 518.1, 522.3, 525.9, 528.9, 531.5, 533.8, 535.8, 537.6},
    {501.2, 509.1, 514.1, 518.4, 522, 524.9, 527.3, 529.4, 531.2, 532.8},
    {496.2, 506.2, 511.9, 515.9, 519.1, 521.8, 524.1, 526.3, 528.3, 530.1},
    {490.7, 503.2, 510.4, 514.6, 517.8, 520.4, 522.6, 524.5, 526.1, 527.6},
}};
// Ammonia in the vapour, percent by mass.
constexpr Table kAmmonia = {{
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {83, 79.9, 77.54, 76.48, 74.72, 73.62, 72.72, 71.87, 71.07, 70.34},
    {96, 95, 93.97, 93.33, 92.77, 92.21, 91.81, 91.45, 91.07, 90.69},
    {99.5, 99.18, 98.85, 98.42, 98.25, 98.04, 97.89, 97.75, 97.6, 97.47},
    {99.99, 99.93, 99.86, 99.83, 99.78, 99.71, 99.64, 99.58, 99.52, 99.47},
    {100, 99.98, 99.96, 99.93, 99.91, 99.89, 99.89, 99.88, 99.88, 99.87},
    {100, 99.99, 99.99, 99.99, 99.98, 99.98, 99.97, 99.97, 99.96, 99.96},
    {100, 100, 100, 100, 100, 100, 99.99, 99.99, 99.99, 99.99},
    {100, 100, 100, 100, 100, 100, 100, 100, 99.99, 99.99},
    {100, 100, 100, 100, 100, 100, 100, 100, 100, 100},
    {100, 100, 100, 100, 100, 100, 100, 100, 100, 100},
}};

// Chart values in the chart's units (degF, BTU/lb, BTU/lb, percent).
struct Chart {
    double temp_f, h_liquid_btu, h_vapour_btu, ammonia_pct;
    std::int32_t range;
};

Chart chart(double p_psia, double x) {
    double t = 0, hl = 0, hv = 0, y = 0;
    std::int32_t range = -1;
    thermo::AMAVLE(p_psia * kPsia, x, t, hl, hv, y, range);
    return {t * 1.8 - 459.67, hl / kBtuPerLb, hv / kBtuPerLb, y * 100.0, range};
}

// Lagrange form of the quadratic through three points, evaluated at s.
double lagrange(const std::array<double, 3>& s, const std::array<double, 3>& v, double at) {
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        double w = 1.0;
        for (int j = 0; j < 3; ++j)
            if (j != i) w *= (at - s[j]) / (s[i] - s[j]);
        sum += w * v[i];
    }
    return sum;
}

// Expected chart value from rows r0..r0+2 and columns c0..c0+2 of a table,
// composition node 0 placed at 0.001 (in tenths).
double interpolate(const Table& t, int r0, int c0, double u, double p) {
    std::array<double, 3> un{}, pn{}, across{};
    for (int m = 0; m < 3; ++m) {
        un[m] = r0 + m == 0 ? 0.001 : r0 + m;
        pn[m] = 2.0 * (c0 + m) + 1.0;
    }
    for (int j = 0; j < 3; ++j)
        across[j] = lagrange(un, {t[r0][c0 + j], t[r0 + 1][c0 + j], t[r0 + 2][c0 + j]}, u);
    return lagrange(pn, across, p);
}

// ---------------------------------------------------------------------------
// AMAVLE

// At every node of the chart the interpolation returns the chart's value;
// on the x = 0 row only nearly, the node there sitting at x = 0.0001.
TEST(Amavle, ReproducesEveryTableAtItsNodes) {
    const std::array<const Table*, 4> tables = {&kTemp, &kLiquid, &kVapour, &kAmmonia};
    for (int r = 0; r <= 10; ++r) {
        for (int c = 0; c < 10; ++c) {
            const double p = 2.0 * c + 1.0;
            SCOPED_TRACE(testing::Message() << "x=" << r / 10.0 << " p=" << p << " psia");
            const Chart got = chart(p, r / 10.0);
            const std::array<double, 4> values = {got.temp_f, got.h_liquid_btu, got.h_vapour_btu,
                                                  got.ammonia_pct};
            for (int n = 0; n < 4; ++n) {
                const Table& t = *tables[n];
                const double want = t[r][c];
                if (r > 0) {
                    EXPECT_NEAR(values[n], want, 1e-9 * (1.0 + std::fabs(want))) << "table " << n + 1;
                } else if (n == 3) {
                    EXPECT_EQ(values[n], 0.0) << "negative vapour share raised to 0";
                } else {
                    // Shift of the node by 0.001 tenths: of the order of
                    // 0.001 x the slope across the first rows.
                    const double slope = std::fabs(t[1][c] - t[0][c]) + std::fabs(t[2][c] - t[1][c]);
                    EXPECT_NEAR(values[n], want, 0.002 * slope) << "table " << n + 1;
                    EXPECT_NE(values[n], want) << "table " << n + 1;
                }
            }
            EXPECT_EQ(got.range, 0);
        }
    }
}

// Single cells read off the printed chart.
TEST(Amavle, SpotChecksOfTheChart) {
    struct Case {
        double x, p_psia;
        int table;
        double value;
    };
    const Case cases[] = {
        {0.3, 9, 1, 61},        {1.0, 1, 1, -105},     {0.7, 19, 1, -0.8},
        {0.6, 19, 2, -122.6},   {0.8, 11, 2, -127.1},  {0.1, 1, 2, -16.6},
        {0.2, 15, 3, 643.1},    {0.0, 19, 3, 1155},    {0.5, 3, 3, 528.6},
        {0.1, 5, 4, 77.54},     {0.8, 17, 4, 99.99},   {0.4, 1, 4, 99.99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x=" << c.x << " p=" << c.p_psia << " table " << c.table);
        const Chart got = chart(c.p_psia, c.x);
        const double v[] = {got.temp_f, got.h_liquid_btu, got.h_vapour_btu, got.ammonia_pct};
        // On the x = 0 row the node sits at 0.001 tenths: off by up to about
        // 0.001 x the drop to the next rows.
        EXPECT_NEAR(v[c.table - 1], c.value, c.x == 0.0 ? 1.0 : 1e-9 * (1 + std::fabs(c.value)));
    }
}

TEST(Amavle, ConvertsToSi) {
    double t = 0, hl = 0, hv = 0, y = 0;
    std::int32_t range = -1;
    thermo::AMAVLE(15.0 * 6894.8, 1.0, t, hl, hv, y, range);
    EXPECT_NEAR(t, (-27.3 + 459.67) / 1.8, 1e-9);
    EXPECT_NEAR(hl, -64.3 * 2325.9632, 1e-6);
    EXPECT_NEAR(hv, 524.5 * 2325.9632, 1e-6);
    EXPECT_NEAR(y, 1.0, 1e-12);
    // Pure water at 7 psia: very nearly 176.8 degF, but not exactly.
    thermo::AMAVLE(6894.8 * 7, 0.0, t, hl, hv, y, range);
    EXPECT_NEAR(t, (176.8 + 459.67) / 1.8, 0.05);
    EXPECT_NE(t, (176.8 + 459.67) / 1.8);
    EXPECT_EQ(y, 0.0);
}

// Which rows and columns take part, and the range flag.
TEST(Amavle, WindowsAndRangeFlag) {
    struct Case {
        const char* why;
        double p_psia, x;
        int r0, c0;
        std::int32_t range;
    };
    const Case cases[] = {
        {"x = 0.05 rounds to row 1: rows 0, 1, 2", 9.0, 0.05, 0, 3, 0},
        {"just below 0.05: rows 0, 1, 2", 9.0, 0.0499, 0, 3, 0},
        {"x = 0.25 rounds up to row 3: rows 2, 3, 4", 9.0, 0.25, 2, 3, 0},
        {"just below 0.25: rows 1, 2, 3", 9.0, 0.2499, 1, 3, 0},
        {"x = 1 keeps rows 8, 9, 10", 9.0, 1.0, 8, 3, 0},
        {"x = 0.97 keeps rows 8, 9, 10", 9.0, 0.97, 8, 3, 0},
        {"4 psia: columns 3, 5, 7", 4.0, 0.45, 4, 1, 0},
        {"3.9 psia: columns 1, 3, 5", 3.9, 0.45, 4, 0, 0},
        {"0.8 psia is in range", 0.8, 0.45, 4, 0, 0},
        {"0.79 psia is out of range", 0.79, 0.45, 4, 0, 1},
        {"20 psia is in range", 20.0, 0.45, 4, 7, 0},
        {"20.01 psia is out of range", 20.01, 0.45, 4, 7, 1},
        {"21 psia extrapolates from 15, 17, 19", 21.0, 0.5, 4, 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Chart got = chart(c.p_psia, c.x);
        const double u = 10.0 * c.x;
        EXPECT_NEAR(got.temp_f, interpolate(kTemp, c.r0, c.c0, u, c.p_psia), 1e-8);
        EXPECT_NEAR(got.h_liquid_btu, interpolate(kLiquid, c.r0, c.c0, u, c.p_psia), 1e-8);
        EXPECT_NEAR(got.h_vapour_btu, interpolate(kVapour, c.r0, c.c0, u, c.p_psia), 1e-8);
        EXPECT_NEAR(got.ammonia_pct,
                    std::fmax(0.0, interpolate(kAmmonia, c.r0, c.c0, u, c.p_psia)), 1e-8);
        EXPECT_EQ(got.range, c.range);
    }
}

// ---------------------------------------------------------------------------
// AMATHRM

thermo::CloudState run(const Inputs& in) {
    props::PropertyStore store;
    thermo::ThermoContext ctx{store};
    thermo::CloudState cs = cloud(in);
    thermo::CLUDCC(ctx, cs);
    return cs;
}

thermo::CloudState run_generic(const Inputs& in) {
    props::PropertyStore store;
    thermo::ThermoContext ctx{store};
    thermo::CloudState cs = cloud(in);
    thermo::MIXTHRM(ctx, "AMA", cs);
    return cs;
}

// Dry air, no air, and condensable vapours below 5500 Pa are the generic
// model's clouds.
TEST(Amathrm, HandsDryAndDiluteCloudsToTheGenericModel) {
    const Inputs cases[] = {
        {"AMA", 100.0, 0.5, 239.7, 100.0, 293.15, 0.0, 0.0},   // dry air
        {"AMA", 10.0, 0.5, 239.7, 0.0, 293.15, 80.0, 0.0},     // no air
        {"AMA", 0.01, 0.0, 239.7, 100.0, 293.15, 10.0, 0.0},   // dilute: about 250 Pa
    };
    FixtureFolder folder;
    for (const Inputs& in : cases) {
        SCOPED_TRACE(mixture_test::describe(in));
        const thermo::CloudState got = run(in);
        ASSERT_GT(got.cloud_density, 0.0);
        mixture_test::expect_same_results(got, run_generic(in));
    }
}

// Which part of the model answers a cloud.
enum class Branch {
    Aerosol,  // the condensation search: an ammonia-water aerosol
    Vapour,   // the temperature search: nothing condenses
    Generic,  // handed over: the vapours became too dilute for the chart
};

struct CloudRow {
    Inputs in;
    Branch branch;
};

// The chart's all-vapour enthalpy takes the water-vapour enthalpy for the
// ammonia too, so only a cloud given a lot of heat (here 1.5 MJ per kg of
// ammonia) reaches the temperature search. The row with 5 % humidity and heat
// added has a vapour estimate that would put a negative share of the water in
// the liquid; it is held at 0 and the liquid is ammonia alone.
const CloudRow kClouds[] = {
    {{"AMA", 1.0, 0.5, 239.7, 100.0, 293.15, 80.0, 0.0}, Branch::Generic},
    {{"AMA", 10.0, 0.5, 239.7, 100.0, 293.15, 80.0, 0.0}, Branch::Aerosol},
    {{"AMA", 100.0, 0.5, 239.7, 100.0, 293.15, 80.0, 0.0}, Branch::Aerosol},
    {{"AMA", 1000.0, 0.8, 239.7, 100.0, 283.15, 20.0, 0.0}, Branch::Aerosol},
    {{"AMA", 10.0, 0.0, 239.7, 100.0, 303.15, 100.0, 0.0}, Branch::Aerosol},
    {{"AMA", 15.0, 0.0, 300.0, 100.0, 273.15, 5.0, 1.5e6}, Branch::Aerosol},
    {{"AMA", 10.0, 0.0, 240.0, 100.0, 293.15, 80.0, 1.5e7}, Branch::Vapour},
    {{"AMA", 10.0, 0.0, 240.0, 100.0, 293.15, 80.0, 2.0e7}, Branch::Vapour},
    // Heated to about 1e12 K: some 450 passes of 5 % before the bracket.
    {{"AMA", 10.0, 0.0, 240.0, 100.0, 293.15, 80.0, 1.0e17}, Branch::Vapour},
};

TEST(Amathrm, BranchOfEachCloud) {
    FixtureFolder folder;
    for (const CloudRow& row : kClouds) {
        SCOPED_TRACE(mixture_test::describe(row.in));
        const thermo::CloudState cs = run(row.in);
        const thermo::CloudState generic = run_generic(row.in);
        if (row.branch == Branch::Generic) {
            mixture_test::expect_same_results(cs, generic);
        } else {
            EXPECT_NE(cs.cloud_temp, generic.cloud_temp);
            EXPECT_EQ(cs.liquid[kMass] > 0.0, row.branch == Branch::Aerosol);
        }
    }
}

TEST(Amathrm, ConservesMassAndKeepsFractionsInRange) {
    FixtureFolder folder;
    for (const CloudRow& row : kClouds) {
        const Inputs& in = row.in;
        SCOPED_TRACE(mixture_test::describe(in));
        const thermo::CloudState cs = run(in);
        ASSERT_GT(cs.cloud_density, 0.0);
        const double total = in.mch + in.air_mass;
        EXPECT_NEAR(mixture_test::total_mass(cs), total, 1e-12 * total);
        EXPECT_NEAR(mixture_test::species_mass(cs, 2), in.mch, 1e-12 * total);
        EXPECT_NEAR(mixture_test::species_mass(cs, 0) + mixture_test::species_mass(cs, 1),
                    in.air_mass, 1e-12 * total);
        EXPECT_NEAR(cs.cloud_density * cs.cloud_volume, total, 1e-9 * total);
        EXPECT_NEAR(cs.cloud_volume, cs.vapour[kMoles] * 8.314 * cs.cloud_temp / kP,
                    1e-12 * cs.cloud_volume);
        for (const auto* phase : {&cs.vapour, &cs.liquid}) {
            const auto& a = *phase;
            if (a[kMass] == 0.0) continue;
            EXPECT_NEAR(a[0] + a[1] + a[2], 1.0, 1e-12);
            for (int k = 0; k < 3; ++k) {
                EXPECT_GE(a[k], 0.0);
                EXPECT_LE(a[k], 1.0 + 1e-12);
            }
        }
        EXPECT_EQ(cs.liquid[1], 0.0);
        for (int k = 0; k < thermo::kSpecies; ++k) EXPECT_EQ(cs.solid[k], 0.0);
        EXPECT_EQ(cs.species_count, 3);
        EXPECT_EQ(cs.species[0], "H2O");
        EXPECT_EQ(cs.species[1], "AIR");
        EXPECT_EQ(cs.species[2], "AMA");
        for (int k = 3; k < thermo::kSpecies; ++k) EXPECT_EQ(cs.species[k], "   ");
    }
}

// A cloud with aerosol sits at the bubble point of its liquid at the partial
// pressure of its condensable vapours.
TEST(Amathrm, AerosolCloudSitsAtTheBubblePointOfItsLiquid) {
    FixtureFolder folder;
    for (const CloudRow& row : kClouds) {
        if (row.branch != Branch::Aerosol) continue;
        const Inputs& in = row.in;
        SCOPED_TRACE(mixture_test::describe(in));
        const thermo::CloudState cs = run(in);
        ASSERT_GT(cs.liquid[kMass], 0.0);
        const double n_air = cs.vapour[1] * cs.vapour[kMass] / 0.02897;
        const double p_condensable = kP * (cs.vapour[kMoles] - n_air) / cs.vapour[kMoles];
        double t = 0, hl = 0, hv = 0, y = 0;
        std::int32_t range = 0;
        thermo::AMAVLE(p_condensable, cs.liquid[2], t, hl, hv, y, range);
        EXPECT_NEAR(cs.cloud_temp, t, 1e-9);
        // Colder than the air it came from.
        EXPECT_LT(cs.cloud_temp, in.ta);
    }
}

TEST(Amathrm, LiquidWaterShareHeldAtZero) {
    FixtureFolder folder;
    const thermo::CloudState cs = run({"AMA", 15.0, 0.0, 300.0, 100.0, 273.15, 5.0, 1.5e6});
    ASSERT_GT(cs.liquid[kMass], 0.0);
    EXPECT_EQ(cs.liquid[0], 0.0);
    EXPECT_EQ(cs.liquid[2], 1.0);
    EXPECT_GT(cs.vapour[0], 0.0);  // all the water is vapour
}

// A cloud where nothing condenses: its temperature closes the enthalpy
// balance to the 0.1 K of the temperature search.
TEST(Amathrm, VapourCloudClosesTheEnthalpyBalance) {
    FixtureFolder folder;
    props::PropertyStore store;
    for (const CloudRow& row : kClouds) {
        if (row.branch != Branch::Vapour) continue;
        const Inputs& in = row.in;
        SCOPED_TRACE(mixture_test::describe(in));
        const thermo::CloudState cs = run(in);
        ASSERT_EQ(cs.liquid[kMass], 0.0);
        const double water = mixture_test::species_mass(cs, 0);
        const double dry_air = mixture_test::species_mass(cs, 1);
        const double n_total = cs.vapour[kMoles];
        double t = 0, hl = 0, hv = 0, y = 0;
        std::int32_t range = 0;
        thermo::AMAVLE(kP * (water / 0.018016) / n_total, 0.0, t, hl, hv, y, range);
        const double h_water = hv;
        thermo::AMAVLE(kP, 1.0, t, hl, hv, y, range);
        const double target = ((1 - in.liquid_fraction) * hv + in.liquid_fraction * hl) * in.mch +
                              in.ta * dry_air * 1010.0 + water * h_water + in.heat_added;
        const auto h_at = [&](double temp) {
            return (2502000.0 + 1800.0 * (temp - 273.16)) * water +
                   props::HVAP(store, "AMA", temp) * in.mch + temp * dry_air * 1010.0;
        };
        EXPECT_LE(h_at(cs.cloud_temp - 0.2), target);
        EXPECT_GE(h_at(cs.cloud_temp + 0.2), target);
    }
}

TEST(Amathrm, NoResultWhenTheAirCannotHoldItsWater) {
    FixtureFolder folder;
    mixture_test::expect_no_result(run({"AMA", 10.0, 0.0, 239.7, 100.0, 380.0, 100.0, 0.0}));
}

}  // namespace
