// Property functions on fixture chemicals:
//   RFA: chlorine's coefficients from the project's chemical data sheet,
//        vapour pressure in the reduced-temperature form (selector 1);
//   ANT: water with the classic Antoine constants (extended Antoine form),
//        constant liquid Cp and constant liquid density;
//   EDG: small files written by each test for the edge cases.
#include "props/store.h"

#include "io/records.h"
#include "props_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace props;
using namespace props_test;

class Functions : public ::testing::Test {
protected:
    void SetUp() override { PROPIN(s_); }
    // Writes EDGPROP.DAT and makes sure the next lookup reads it.
    void edge(const std::vector<std::string>& lines) {
        sc_.write("EDGPROP.DAT", lines);
        s_.slots[0] = "   ";
    }

    ScratchCase sc_{kFixtures};
    PropertyStore s_;
};

using Fn = std::function<double(PropertyStore&)>;

// Relative comparison with an absolute floor for expected values near zero.
void expect_close(double got, double expected, double rel, double abs_floor = 1e-9) {
    EXPECT_NEAR(got, expected, std::max(rel * std::fabs(expected), abs_floor)) << "expected " << expected;
}

TEST_F(Functions, ScalarProperties) {
    struct Case {
        const char* what;
        Fn f;
        double expected;
    };
    const Case cases[] = {
        {"CHMMW RFA", [](PropertyStore& s) { return CHMMW(s, "RFA"); }, 70.9},
        {"CHMTC RFA", [](PropertyStore& s) { return CHMTC(s, "RFA"); }, 417.15},
        {"CHMPC RFA", [](PropertyStore& s) { return CHMPC(s, "RFA"); }, 7.71e6},
        {"CHMTF RFA", [](PropertyStore& s) { return CHMTF(s, "RFA"); }, 171.65},
        {"CHMHF RFA", [](PropertyStore& s) { return CHMHF(s, "RFA"); }, 90268.0},
        {"CHMLOC RFA", [](PropertyStore& s) { return CHMLOC(s, "RFA"); }, 3.0},
        {"CHMMW ANT", [](PropertyStore& s) { return CHMMW(s, "ANT"); }, 18.015},
        // Missing properties give 0.0.
        {"CHMTC ANT", [](PropertyStore& s) { return CHMTC(s, "ANT"); }, 0.0},
        {"CHMPC ANT", [](PropertyStore& s) { return CHMPC(s, "ANT"); }, 0.0},
        {"CHMTF ANT", [](PropertyStore& s) { return CHMTF(s, "ANT"); }, 0.0},
        {"CHMHF ANT", [](PropertyStore& s) { return CHMHF(s, "ANT"); }, 0.0},
        {"CHMLOC ANT", [](PropertyStore& s) { return CHMLOC(s, "ANT"); }, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(c.f(s_), c.expected);
    }
}

// A record is usable only with the number of values its function expects.
TEST_F(Functions, WrongValueCountIsAMissingProperty) {
    const auto p11 = block(11, {0, 273.15});
    const auto p7 = block(7, {1000, 0, 0, 0, 400, 200, 0, 0});
    struct Case {
        const char* what;
        std::vector<std::string> file;
        Fn f;
    };
    const Case cases[] = {
        {"property 1 with 2 values", block(1, {70.9, 1}), [](PropertyStore& s) { return CHMMW(s, "EDG"); }},
        {"property 15 with 2 values", block(15, {90268, 1}), [](PropertyStore& s) { return CHMHF(s, "EDG"); }},
        {"property 10 with 7 values", cat({block(10, {10.19621, 1730.63, -39.724, 0, 0, 373.15, 274.15})}),
         [](PropertyStore& s) { return PVAP(s, "EDG", 373.15); }},
        {"property 7 with 7 values", cat({p11, block(7, {1000, 0, 0, 0, 400, 200, 0})}),
         [](PropertyStore& s) { return HLIQ(s, "EDG", 300.0); }},
        {"property 11 with 1 value", cat({block(11, {0}), p7}), [](PropertyStore& s) { return HLIQ(s, "EDG", 300.0); }},
        {"property 8 with 6 values", block(8, {0, 0, 0, 400, 200, 998}),
         [](PropertyStore& s) { return RHOLIQ(s, "EDG", 300.0); }},
        {"property 8 with 8 values", block(8, {0, 0, 0, 400, 200, 998, 0, 0}),
         [](PropertyStore& s) { return RHOLIQ(s, "EDG", 300.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edge(c.file);
        EXPECT_EQ(c.f(s_), 0.0);
    }
    // The same records with the right counts give values.
    edge(cat({p11, p7, block(8, {0, 0, 0, 400, 200, 998, 0})}));
    EXPECT_DOUBLE_EQ(HLIQ(s_, "EDG", 300.0), 1000.0 * (300.0 - 273.15));
    EXPECT_DOUBLE_EQ(RHOLIQ(s_, "EDG", 300.0), 998.0);
}

TEST_F(Functions, DisplayName) {
    EXPECT_EQ(CHMNAM(s_, "RFA"), io::pad("CHLORINE (REDUCED-FORM FIXTURE)", 35));
    EXPECT_EQ(CHMNAM(s_, "ANT"), "WATER, A DISPLAY NAME LONGER THAN T");
    struct Case {
        const char* what;
        std::vector<std::string> file;
        std::string expected;
    };
    const Case cases[] = {
        {"no property 800", block(1, {1}), std::string(35, ' ')},
        {"two text lines", text_block(800, {"ONE", "TWO"}), std::string(35, ' ')},
        {"second text property", cat({text_block(801, {"OTHER", "TEXT"}), text_block(800, {"NAME"})}),
         io::pad("NAME", 35)},
        {"numeric record pointing past the text store", block(800, {99}), std::string(35, ' ')},
        // The line number is the integer part of value + 0.5: 1.6 names line 2.
        {"line number rounded", cat({text_block(801, {"FIRST", "SECOND"}), block(800, {1.6})}),
         io::pad("SECOND", 35)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edge(c.file);
        const std::string name = CHMNAM(s_, "EDG");
        EXPECT_EQ(name.size(), 35u);
        EXPECT_EQ(name, c.expected);
    }
}

// Liquid enthalpy against a numerical integration (Simpson) of the heat
// capacity, independent of the closed form.
double simpson_h(double h0, double t0, double t, const double cp[4]) {
    const int n = 2000;
    const double h = (t - t0) / n;
    auto f = [&](double x) { return cp[0] + cp[1] * x + cp[2] * x * x + cp[3] * x * x * x; };
    double sum = f(t0) + f(t);
    for (int i = 1; i < n; ++i) sum += (i % 2 ? 4.0 : 2.0) * f(t0 + i * h);
    return h0 + sum * h / 3.0;
}

TEST_F(Functions, LiquidEnthalpy) {
    const double cp[4] = {3091.054, -23.19814, 0.07902096, -8.269325e-05};  // RFA property 7
    struct Case {
        const char* code;
        double t;
        double expected;
    };
    const Case cases[] = {
        {"RFA", 273.15, 0.0},                                  // at T0: H0
        {"RFA", 300.0, simpson_h(0.0, 273.15, 300.0, cp)},
        {"RFA", 200.0, simpson_h(0.0, 273.15, 200.0, cp)},
        {"RFA", 100.0, simpson_h(0.0, 273.15, 172.18, cp)},   // below the lower limit
        {"RFA", 400.0, simpson_h(0.0, 273.15, 352.0, cp)},    // above the upper limit
        {"ANT", 300.0, 4186.0 * (300.0 - 273.15)},
        {"ANT", 250.0, 0.0},                                   // clamped to 273.15 = T0
        {"ANT", 400.0, 4186.0 * 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " T=" << c.t);
        expect_close(HLIQ(s_, c.code, c.t), c.expected, 1e-9, 1e-6);
    }

    // Non-zero reference enthalpy; a lower limit of 0 K reached gives 0.0.
    edge(cat({block(11, {5000.0, 250.0}), block(7, {2000, 0, 0, 0, 400, 0, 0, 0})}));
    EXPECT_DOUBLE_EQ(HLIQ(s_, "EDG", 250.0), 5000.0);
    EXPECT_DOUBLE_EQ(HLIQ(s_, "EDG", 260.0), 5000.0 + 2000.0 * 10.0);
    EXPECT_EQ(HLIQ(s_, "EDG", -10.0), 0.0);
    EXPECT_EQ(HLIQ(s_, "EDG", 0.0), 0.0);
}

TEST_F(Functions, HeatOfVaporisation) {
    // Watson: Tc 400 K, T1 300 K, dH1 1e5 J/kg, n 0.5; limits 200..450 K.
    const auto p11 = block(11, {1000.0, 273.15});
    const auto p12 = block(12, {251000.0, 273.15});
    auto p13 = [](double tc, double t1, double dh1, double upper, double lower) {
        return block(13, {tc, t1, dh1, 0.5, upper, lower});
    };
    struct Case {
        const char* what;
        std::vector<std::string> file;
        double t;
        double expected;
    };
    const Case cases[] = {
        {"at T1", p13(400, 300, 1e5, 450, 200), 300.0, 1e5},
        {"Watson at 350 K", p13(400, 300, 1e5, 450, 200), 350.0, 1e5 * std::sqrt(0.5)},
        {"Watson at 200 K", p13(400, 300, 1e5, 450, 200), 200.0, 1e5 * std::sqrt(2.0)},
        {"below the lower limit", p13(400, 300, 1e5, 450, 250), 100.0, 1e5 * std::sqrt(1.5)},
        {"at Tc", p13(400, 300, 1e5, 400, 200), 400.0, 0.0},
        {"clamped to Tc", p13(400, 300, 1e5, 400, 200), 420.0, 0.0},
        {"above Tc (limit above Tc): no latent heat", p13(400, 300, 1e5, 450, 200), 420.0, 0.0},
        {"no property 13: 12 minus 11", cat({p11, p12}), 300.0, 250000.0},
        {"no property 13, no 12", p11, 300.0, 0.0},
        {"no property 13, no 11", p12, 300.0, 0.0},
        {"nothing", block(1, {1}), 300.0, 0.0},
        {"13 with 5 values: fallback", cat({p11, p12, block(13, {400, 300, 1e5, 0.5, 450})}), 300.0, 250000.0},
        {"dH1 = 0: fallback", cat({p11, p12, p13(400, 300, 0, 450, 200)}), 350.0, 250000.0},
        {"T1 = 0: fallback", cat({p11, p12, p13(400, 0, 1e5, 450, 200)}), 350.0, 250000.0},
        {"Tc = T1: fallback", cat({p11, p12, p13(300, 300, 1e5, 450, 200)}), 350.0, 250000.0},
        {"T' = 0: fallback", cat({p11, p12, p13(400, 300, 1e5, 450, 0)}), -5.0, 250000.0},
        {"dH1 = 0 without 11 and 12", p13(400, 300, 0, 450, 200), 350.0, 0.0},
        // n = 0: a constant heat of vaporisation, up to and including Tc.
        {"n = 0 below Tc", block(13, {400, 300, 1e5, 0, 400, 200}), 250.0, 1e5},
        {"n = 0 at Tc", block(13, {400, 300, 1e5, 0, 400, 200}), 400.0, 1e5},
        {"n = 0 clamped to Tc", block(13, {400, 300, 1e5, 0, 400, 200}), 450.0, 1e5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " T=" << c.t);
        edge(c.file);
        expect_close(DHVAP(s_, "EDG", c.t), c.expected, 1e-12);
    }
    // The fixture chemical: dH1 at T1 and none at its critical temperature.
    EXPECT_DOUBLE_EQ(DHVAP(s_, "RFA", 239.18), 287833.0);
    EXPECT_EQ(DHVAP(s_, "RFA", 417.15), 0.0);
}

TEST_F(Functions, VapourEnthalpyIsLiquidPlusVaporisation) {
    // Water: constant Cp 4186 J/(kg K) from 273.15 K, and the fallback
    // 2 501 000 - 0 J/kg for the heat of vaporisation.
    EXPECT_DOUBLE_EQ(HVAP(s_, "ANT", 300.0), 4186.0 * 26.85 + 2501000.0);
    for (double t : {180.0, 239.18, 300.0, 400.0}) {
        SCOPED_TRACE(t);
        EXPECT_DOUBLE_EQ(HVAP(s_, "RFA", t), HLIQ(s_, "RFA", t) + DHVAP(s_, "RFA", t));
    }
}

TEST_F(Functions, LiquidDensity) {
    // Constant density whatever T when a = b = c = 0.
    for (double t : {-50.0, 0.0, 300.0, 1000.0}) EXPECT_EQ(RHOLIQ(s_, "ANT", t), 998.0) << t;

    edge(block(8, {1000.0, 2.0, -0.01, 400.0, 200.0, 555.0, 0.0}));
    struct Case {
        double t;
        double expected;
    };
    const Case cases[] = {
        {300.0, 1000.0 + 600.0 - 900.0},
        {100.0, 1000.0 + 400.0 - 400.0},   // lower limit 200 K
        {500.0, 1000.0 + 800.0 - 1600.0},  // upper limit 400 K
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(RHOLIQ(s_, "EDG", c.t), c.expected) << "T=" << c.t;

    // Chlorine at its normal boiling point: the sheet's fitted 1558.1 kg/m3.
    expect_close(RHOLIQ(s_, "RFA", 239.18), 1558.1, 2e-3);
}

// Every correlation clamps the same way: T' = T, raised to the lower limit,
// then set to the upper limit when the given T (not T') is above it. Limits
// given the wrong way round (lower 300 K, upper 200 K) tell the order apart:
// T = 150 K stays at the lower limit 300 K, T = 250 K and 350 K go to 200 K.
TEST_F(Functions, ClampOrderLowerFirstThenGivenTAgainstUpper) {
    edge(cat({
        block(11, {0.0, 0.0}),                                   // H0 = 0 at T0 = 0
        block(7, {1.0, 0, 0, 0, 200.0, 300.0, 0, 0}),            // H = T'
        block(13, {1000.0, 500.0, 500.0, 1.0, 200.0, 300.0}),    // dH = 1000 - T'
        block(8, {0.0, 1.0, 0.0, 200.0, 300.0, 999.0, 0}),       // rho = T'
        block(10, {0.0, 0.0, 0.0, 0.01, 0.0, 200.0, 300.0, 0}),  // log10 P = 0.01 T'
    }));
    struct Case {
        double t;
        double t_clamped;
    };
    const Case cases[] = {{150.0, 300.0}, {250.0, 200.0}, {350.0, 200.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "T=" << c.t);
        EXPECT_DOUBLE_EQ(HLIQ(s_, "EDG", c.t), c.t_clamped);
        EXPECT_DOUBLE_EQ(DHVAP(s_, "EDG", c.t), 1000.0 - c.t_clamped);
        EXPECT_DOUBLE_EQ(RHOLIQ(s_, "EDG", c.t), c.t_clamped);
        EXPECT_DOUBLE_EQ(PVAP(s_, "EDG", c.t), std::pow(10.0, 0.01 * c.t_clamped));
    }
}

TEST_F(Functions, VapourPressure) {
    struct Case {
        const char* what;
        const char* code;
        double t;
        double expected;
        double rel;
    };
    const Case cases[] = {
        // Reduced form at T' = Tc: Pc.
        {"chlorine at Tc", "RFA", 417.15, 7.71e6, 1e-12},
        {"chlorine above the upper limit", "RFA", 500.0, 7.71e6, 1e-12},
        // Normal boiling points: 101 325 Pa to the 1 % of the fits.
        {"chlorine at 239.18 K", "RFA", 239.18, 101325.0, 0.01},
        {"water at 373.15 K", "ANT", 373.15, 101325.0, 0.002},
        // Water at 20 degC: 2339 Pa (steam tables), to the Antoine fit's 2 %.
        {"water at 293.15 K", "ANT", 293.15, 2339.0, 0.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_close(PVAP(s_, c.code, c.t), c.expected, c.rel);
    }
    // Below the lower limit: the value at the limit.
    EXPECT_DOUBLE_EQ(PVAP(s_, "RFA", 100.0), PVAP(s_, "RFA", 172.12));
    EXPECT_DOUBLE_EQ(PVAP(s_, "ANT", 200.0), PVAP(s_, "ANT", 274.15));
    // Rising with T over the range.
    double last = 0.0;
    for (double t = 175.0; t < 417.0; t += 10.0) {
        const double p = PVAP(s_, "RFA", t);
        EXPECT_GT(p, last) << t;
        last = p;
    }

    struct Edge {
        const char* what;
        std::vector<std::string> file;
        double t;
        double expected;
    };
    const Edge edges[] = {
        {"T' not above 0 K", block(10, {5, 100, 0, 0, 0, 400, -10, 0}), -5.0, 0.0},
        {"T' = 0 K", block(10, {5, 100, 0, 0, 0, 400, -10, 0}), 0.0, 0.0},
        {"reduced form above Tc (limit above Tc)",
         cat({block(2, {300.0}), block(3, {5e6}), block(10, {-6, 1, -1, -3, 0, 400, 100, 1})}), 350.0, 5e6},
        {"reduced form without Tc", cat({block(3, {5e6}), block(10, {-6, 1, -1, -3, 0, 400, 100, 1})}), 250.0, 0.0},
        {"selector 2 is the Antoine form", block(10, {5, 100, 0, 0, 0, 400, 10, 2}), 100.0, 1e4},
        {"Antoine with D and E", block(10, {1, 0, 0, 0.01, 0.0001, 400, 10, 0}), 100.0, 1e3},
        {"Antoine at its pole", block(10, {5, 100, -100, 0, 0, 400, 10, 0}), 100.0, 0.0},
    };
    for (const Edge& c : edges) {
        SCOPED_TRACE(c.what);
        edge(c.file);
        expect_close(PVAP(s_, "EDG", c.t), c.expected, 1e-12);
    }
}

TEST_F(Functions, SaturationTemperatureRoundTrip) {
    struct Case {
        const char* code;
        double t;
    };
    const Case cases[] = {{"RFA", 175.0}, {"RFA", 200.0}, {"RFA", 239.18}, {"RFA", 300.0}, {"RFA", 380.0},
                          {"RFA", 416.0}, {"ANT", 276.0}, {"ANT", 300.0}, {"ANT", 350.0}, {"ANT", 372.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " T=" << c.t);
        const double p = PVAP(s_, c.code, c.t);
        const double ts = TSAT(s_, c.code, p);
        EXPECT_LT(std::fabs(1.0 - PVAP(s_, c.code, ts) / p), 0.01) << "TSAT " << ts;
    }
    // Normal boiling points: chlorine 239.11 K (CRC), water 373.15 K; the 1 %
    // pressure tolerance is about 0.3 K.
    EXPECT_NEAR(TSAT(s_, "RFA", 101325.0), 239.11, 0.5);
    EXPECT_NEAR(TSAT(s_, "ANT", 101325.0), 373.15, 0.3);
}

TEST_F(Functions, SaturationTemperatureEnds) {
    const double plow = PVAP(s_, "RFA", 172.12), phigh = PVAP(s_, "RFA", 417.15);
    EXPECT_EQ(TSAT(s_, "RFA", plow), 172.12);
    EXPECT_EQ(TSAT(s_, "RFA", 0.5 * plow), 172.12);
    EXPECT_EQ(TSAT(s_, "RFA", 0.0), 172.12);
    EXPECT_EQ(TSAT(s_, "RFA", phigh), 417.15);
    EXPECT_EQ(TSAT(s_, "RFA", 2.0 * phigh), 417.15);

    edge(block(1, {1.0}));
    EXPECT_EQ(TSAT(s_, "EDG", 101325.0), 0.0);  // no property 10

    // Property 10 with 7 values: the limits are still taken from it, but PVAP
    // gives 0.0 at both, so any positive P is at or above the upper end.
    edge(block(10, {10.19621, 1730.63, -39.724, 0, 0, 373.15, 274.15}));
    EXPECT_EQ(TSAT(s_, "EDG", 101325.0), 373.15);

    // A vapour pressure that never equals P: log10 P = 5 + 50 / (T - 300)
    // jumps from 0 to infinity at 300 K and never takes the value 1e5 Pa. The
    // search closes in on the jump and stops at its step bound.
    edge(block(10, {5.0, -50.0, -300.0, 0, 0, 350.0, 250.0, 0}));
    const double t = TSAT(s_, "EDG", 1e5);
    EXPECT_NEAR(t, 300.0, 1.0);
    EXPECT_GT(std::fabs(1.0 - PVAP(s_, "EDG", t) / 1e5), 0.01);
}

// The search returns the first temperature of its path that is within 1 %,
// so the path itself (start, step, halving, clamping) fixes the result. With
// log10 P = 0.01 T (1 % of P is 0.43 K) between 200 and 370 K the search
// starts at 285 K with a step of 28.5 K; for 349.5 K it goes 285, 313.5, 342,
// 370 (clamped; reversal, step 14.25), 355.75, 341.5 (reversal, 7.125),
// 348.625, 355.75 (reversal, 3.5625), 352.1875, 348.625 (reversal, 1.78125),
// 350.40625 (reversal, 0.890625), 349.515625. Between 20 and 50 K with
// log10 P = 0.1 T the step starts at its minimum of 4 K (0.1 x 35 K = 3.5 K).
TEST_F(Functions, SaturationTemperatureSearchPath) {
    struct Case {
        const char* what;
        std::vector<double> p10;  // property 10
        double slope;             // log10 P = slope T
        double t_target;          // P = PVAP at this temperature
        double expected;          // where the search stops
    };
    const Case cases[] = {
        {"up, past the upper limit and back", {0, 0, 0, 0.01, 0, 370, 200, 0}, 0.01, 349.5, 349.515625},
        {"down from the start (first step halved)", {0, 0, 0, 0.01, 0, 370, 200, 0}, 0.01, 220.0, 219.984375},
        {"near the upper limit", {0, 0, 0, 0.01, 0, 370, 200, 0}, 0.01, 362.0, 361.984375},
        {"minimum step of 4 K", {0, 0, 0, 0.1, 0, 50, 20, 0}, 0.1, 49.25, 49.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edge(block(10, c.p10));
        EXPECT_DOUBLE_EQ(TSAT(s_, "EDG", std::pow(10.0, c.slope * c.t_target)), c.expected);
    }
}

TEST_F(Functions, AlternatingChemicalsReload) {
    const double a = PVAP(s_, "RFA", 250.0), b = PVAP(s_, "ANT", 300.0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(PVAP(s_, "RFA", 250.0), a);
        EXPECT_EQ(PVAP(s_, "ANT", 300.0), b);
        EXPECT_EQ(CHMMW(s_, "RFA"), 70.9);
    }
    EXPECT_EQ(s_.slots[0], "RFA");
}

}  // namespace
