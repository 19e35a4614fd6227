// HF vapour routines: the cubic root, the Peng-Robinson fugacity coefficient
// and the association equilibria with their iteration bound.
#include "thermo/hfspec.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using thermo::CUBIC;
using thermo::HfSpeciesState;
using thermo::HfVapourState;

double cubic_value(const std::array<double, 3>& c, double z) { return ((z + c[0]) * z + c[1]) * z + c[2]; }

TEST(Cubic, ReturnsTheLargestRealRoot) {
    struct Case {
        const char* what;
        std::array<double, 3> c;
        double largest;
        double tol;
    };
    const Case cases[] = {
        // One real root: the complex pair's placeholders must never win.
        {"z^3 - 1", {0.0, 0.0, -1.0}, 1.0, 1e-7},
        {"(z - 2)(z^2 + 1)", {-2.0, 1.0, -2.0}, 2.0, 1e-7},
        {"(z + 4)(z^2 + 2z + 5)", {6.0, 13.0, 20.0}, -4.0, 1e-7},
        // Three distinct real roots.
        {"(z - 1)(z - 2)(z - 3)", {-6.0, 11.0, -6.0}, 3.0, 1e-9},
        {"(z + 1)(z + 2)(z + 3)", {6.0, 11.0, 6.0}, -1.0, 1e-9},
        {"(z - 0.002)(z - 0.05)(z - 0.99)", {-1.042, 0.05158, -0.000099}, 0.99, 1e-9},
        // Triple root: the near-equal branch (single-precision tolerance).
        {"(z - 1)^3", {-3.0, 3.0, -1.0}, 1.0, 1e-6},
        // Double root below the simple one.
        {"(z - 1)^2 (z - 3)", {-5.0, 7.0, -3.0}, 3.0, 1e-6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double root = 0.0;
        CUBIC(c.c, root);
        EXPECT_NEAR(root, c.largest, c.tol);
        EXPECT_GT(root, -1.0e9);
        EXPECT_NEAR(cubic_value(c.c, root), 0.0, 1e-5);
    }
}

HfVapourState vapour(double t, double p_hf, double p_water, double pressure = 760.0) {
    HfVapourState vs;
    vs.temperature = t;
    vs.pressure = pressure;
    vs.p_hf = p_hf;
    vs.p_water = p_water;
    return vs;
}

HfSpeciesState species(int mode, double y_apparent = 1.0) {
    HfSpeciesState ss;
    ss.dh_dimer = thermo::kHfDhDimer;
    ss.dh_hexamer = thermo::kHfDhHexamer;
    ss.dh_octamer = thermo::kHfDhOctamer;
    ss.speciation_mode = mode;
    ss.y_hf_apparent = y_apparent;
    return ss;
}

// Pure-component Peng-Robinson for HF (Tc 461 K, Pc 64.1 atm, w 0.376) with
// exact sqrt(2) constants, solved by Newton from the ideal gas: an
// independent check of the mixture routine at y_HF = 1.
void pure_hf_pr(double t, double p_atm, double& z, double& phi) {
    const double r = 0.082057, tc = 461.0, pc = 64.1, w = 0.376;
    const double kappa = 0.37464 + 1.54226 * w - 0.26992 * w * w;
    const double alpha = std::pow(1.0 + kappa * (1.0 - std::sqrt(t / tc)), 2);
    const double a = 0.45724 * r * r * tc * tc / pc * alpha, b = 0.0778 * r * tc / pc;
    const double aa = a * p_atm / (r * t * r * t), bb = b * p_atm / (r * t);
    z = 1.0;
    for (int i = 0; i < 100; ++i) {
        const double f = z * z * z + (bb - 1.0) * z * z + (aa - 3 * bb * bb - 2 * bb) * z - (aa * bb - bb * bb - bb * bb * bb);
        const double df = 3 * z * z + 2 * (bb - 1.0) * z + (aa - 3 * bb * bb - 2 * bb);
        z -= f / df;
    }
    const double s2 = std::sqrt(2.0);
    phi = std::exp(z - 1.0 - std::log(z - bb) -
                   aa / (2.0 * s2 * bb) * std::log((z + (1.0 + s2) * bb) / (z + (1.0 - s2) * bb)));
}

TEST(Hfpreos, PureHfUsesOnlyTheHfComponent) {
    for (double t : {280.0, 300.0, 350.0}) {
        for (double p_mmhg : {76.0, 760.0, 3800.0}) {
            SCOPED_TRACE(testing::Message() << "T=" << t << " P=" << p_mmhg);
            HfVapourState vs = vapour(t, p_mmhg, 0.0, p_mmhg);
            ASSERT_TRUE(thermo::HFPREOS(vs));
            double z = 0.0, phi = 0.0;
            pure_hf_pr(t, p_mmhg / 760.0, z, phi);
            EXPECT_NEAR(vs.z_vapour, z, 1e-6);
            EXPECT_NEAR(vs.phi_hf, phi, 1e-4 * phi);  // constants 2.8284, 2.4142, 0.4142 (2 sqrt 2, 1 + sqrt 2, sqrt 2 - 1 to 4 decimals)
            EXPECT_LT(vs.z_vapour, 1.0);              // attraction dominates at these states
        }
    }
}

TEST(Hfpreos, LowPressureIsNearlyIdealAndAirDilutes) {
    HfVapourState low = vapour(300.0, 0.76, 0.0, 0.76);
    ASSERT_TRUE(thermo::HFPREOS(low));
    EXPECT_NEAR(low.z_vapour, 1.0, 1e-4);
    EXPECT_NEAR(low.phi_hf, 1.0, 1e-4);
    // HF diluted in air at 1 atm is closer to ideal than pure HF at 1 atm.
    HfVapourState pure = vapour(300.0, 760.0, 0.0);
    HfVapourState dilute = vapour(300.0, 10.0, 10.0);
    ASSERT_TRUE(thermo::HFPREOS(pure));
    ASSERT_TRUE(thermo::HFPREOS(dilute));
    EXPECT_GT(dilute.z_vapour, pure.z_vapour);
}

TEST(Hfpreos, StateWithoutAPositiveCovolumeIsRefused) {
    // A negative HF pressure makes the mixture covolume b_m negative: no
    // vapour root exists and nothing may be divided by B.
    HfVapourState vs = vapour(300.0, -760.0, 0.0);
    EXPECT_FALSE(thermo::HFPREOS(vs));
    EXPECT_EQ(vs.phi_hf, 0.0);
    EXPECT_EQ(vs.z_vapour, 0.0);
    HfSpeciesState ss = species(1);
    EXPECT_FALSE(thermo::HFSPEC(vs, ss));
}

TEST(Hfspec, PureHfFractionsFillTheVapourAndAssociationGrowsAsItCools) {
    double last_n = 0.0, last_big = -1.0;
    for (double t : {400.0, 360.0, 330.0, 310.0, 300.0, 292.7}) {  // falling
        SCOPED_TRACE(testing::Message() << "T=" << t);
        HfVapourState vs = vapour(t, 760.0, 0.0);
        HfSpeciesState ss = species(0, 1.0);
        ASSERT_TRUE(thermo::HFSPEC(vs, ss));
        EXPECT_NEAR(ss.y_hf1 + ss.y_hf2 + ss.y_hf6 + ss.y_hf8, 1.0, 0.001);
        EXPECT_EQ(ss.y_whf, 0.0);
        EXPECT_EQ(ss.y_h2o, 0.0);
        EXPECT_LT(vs.h_assoc, 0.0);
        EXPECT_GE(vs.n_assoc, 1.0);
        EXPECT_GT(vs.n_assoc, last_n);
        EXPECT_GT(ss.y_hf6 + ss.y_hf8, last_big);
        last_n = vs.n_assoc;
        last_big = ss.y_hf6 + ss.y_hf8;
    }
    // Saturated HF vapour at its normal boiling point is strongly associated
    // (mean molar mass several times 20 g/mol); at 400 K it is nearly monomer.
    EXPECT_GT(last_n, 2.0);
    EXPECT_LT(last_n, 6.0);
    HfVapourState hot = vapour(400.0, 760.0, 0.0);
    HfSpeciesState hs = species(0, 1.0);
    ASSERT_TRUE(thermo::HFSPEC(hot, hs));
    EXPECT_LT(hot.n_assoc, 1.1);
}

TEST(Hfspec, MixtureModeSharesOutTheGivenPartialPressures) {
    struct Case {
        double t, p_hf, p_water;
    };
    const Case cases[] = {{300.0, 50.0, 10.0}, {280.0, 20.0, 5.0}, {320.0, 200.0, 60.0}, {300.0, 50.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "T=" << c.t << " pHF=" << c.p_hf << " pW=" << c.p_water);
        HfVapourState vs = vapour(c.t, c.p_hf, c.p_water);
        HfSpeciesState ss = species(1);
        ASSERT_TRUE(thermo::HFSPEC(vs, ss));
        const double hf_molecules = ss.y_hf1 + ss.y_hf2 + ss.y_hf6 + ss.y_hf8 + ss.y_whf;
        EXPECT_NEAR(ss.y_h2o + ss.y_whf, c.p_water / 760.0, 1e-9);
        // The tolerance of the iteration on f (1e-4 relative) bounds this one.
        EXPECT_NEAR(hf_molecules, c.p_hf / 760.0, 1e-3 * c.p_hf / 760.0);
        if (c.p_water == 0.0) {
            EXPECT_EQ(ss.y_whf, 0.0);
        }
    }
}

TEST(Hfspec, MixtureAssociationGrowsAsItCools) {
    double last_n = 0.0, last6 = -1.0, last8 = -1.0;
    for (double t : {340.0, 320.0, 300.0, 285.0, 270.0}) {
        SCOPED_TRACE(testing::Message() << "T=" << t);
        HfVapourState vs = vapour(t, 50.0, 10.0);
        HfSpeciesState ss = species(1);
        ASSERT_TRUE(thermo::HFSPEC(vs, ss));
        EXPECT_GT(vs.n_assoc, last_n);
        EXPECT_GT(ss.y_hf6, last6);
        EXPECT_GT(ss.y_hf8, last8);
        last_n = vs.n_assoc;
        last6 = ss.y_hf6;
        last8 = ss.y_hf8;
    }
}

TEST(Hfspec, PassBoundEndsTheSearchWithoutChangingAConvergedOne) {
    // A cold, strongly associated state needs many half steps.
    HfVapourState vs = vapour(260.0, 100.0, 0.0);
    HfSpeciesState ss = species(1);
    int used = 0;
    ASSERT_TRUE(thermo::HFSPEC(vs, ss, thermo::kHfspecMaxPasses, &used));
    EXPECT_GT(used, 10);
    EXPECT_LT(used, thermo::kHfspecMaxPasses / 10);

    // Exactly enough passes: the same answer.
    HfVapourState vs2 = vapour(260.0, 100.0, 0.0);
    HfSpeciesState ss2 = species(1);
    ASSERT_TRUE(thermo::HFSPEC(vs2, ss2, used));
    EXPECT_EQ(vs2.f_monomer, vs.f_monomer);
    EXPECT_EQ(ss2.y_hf8, ss.y_hf8);

    // One pass fewer: the bound is reached and the caller is told.
    HfVapourState vs3 = vapour(260.0, 100.0, 0.0);
    HfSpeciesState ss3 = species(1);
    int used3 = 0;
    EXPECT_FALSE(thermo::HFSPEC(vs3, ss3, used - 1, &used3));
    EXPECT_EQ(used3, used - 1);
}

TEST(Hfspec, NoHfIsRefusedRatherThanDividedByZero) {
    HfVapourState vs = vapour(300.0, 0.0, 10.0);
    HfSpeciesState ss = species(1);
    EXPECT_FALSE(thermo::HFSPEC(vs, ss));
}

}  // namespace
