// Passive dispersion: coefficients, special functions, row smoothing and the
// crossing search.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "model/grid.h"
#include "model/passive.h"

namespace model {
namespace {

constexpr double kOffsets[16] = {0.1, 0.3, 0.6, 1.0, 1.5, 2.0, 2.5, 5.0,
                                 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 5000.0};

// ---------------------------------------------------------------------------
// Special functions

TEST(Erf, AgreesWithTheErrorFunctionWithinTheApproximationBound) {
    // Abramowitz and Stegun 7.1.27 has an absolute error below 5e-4.
    for (double x : {-3.0, -1.0, -0.3, 0.05, 0.2, 0.5, 1.0, 1.5, 2.0, 3.0, 3.5}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(ERF(x), std::erf(x), 5e-4);
    }
}

TEST(Erf, EdgeValues) {
    EXPECT_EQ(ERF(0.0), 0.0);
    EXPECT_EQ(ERF(4.0), 1.0);      // beyond 3.5 the value is exactly 1
    EXPECT_EQ(ERF(-4.0), -1.0);
    EXPECT_LT(ERF(3.5), 1.0);      // 3.5 itself still uses the rational form
    EXPECT_EQ(ERF(-1.0), -ERF(1.0));
}

TEST(Erfdif, BranchesAndTail) {
    const double pi = 3.1415927;
    struct Case {
        double a, b, expected, tol;
        const char* what;
    };
    const Case cases[] = {
        {0.0, 0.7, ERF(0.7), 0.0, "a = 0 gives ERF(|b|)"},
        {0.0, -2.0, ERF(2.0), 0.0, "signs do not matter"},
        {0.4, 1.2, 0.5 * (ERF(1.6) + ERF(0.8)), 1e-15, "|a| <= |b|"},
        {1.5, 0.5, 0.5 * (ERF(2.0) - ERF(1.0)), 1e-15, "|a| > |b|, no tail"},
        {5.0, 1.0, 2.0 / std::sqrt(pi) * std::exp(-25.0) * 1.0, 1e-25, "|a| - |b| > 3: exponential tail"},
        {11.0, 0.5, 0.0, 0.0, "|a| > 10 gives 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(ERFDIF(c.a, c.b), c.expected, c.tol);
    }
    // The tail replaces a difference that the approximation cannot resolve.
    EXPECT_GT(ERFDIF(5.0, 1.0), 0.0);
    EXPECT_EQ(0.5 * (ERF(6.0) - ERF(4.0)), 0.0);
}

TEST(Bessi0s, MatchesTheScaledBesselFunction) {
    // sqrt(2 pi x) exp(-x) I0(x); the polynomial fits are good to about 2e-7.
    for (double x : {0.01, 0.5, 1.0, 2.0, 3.7, 3.8, 5.0, 10.0, 50.0, 300.0}) {
        SCOPED_TRACE(x);
        const double ref = std::sqrt(2.0 * M_PI * x) * std::exp(-x) * std::cyl_bessel_i(0.0, x);
        EXPECT_NEAR(BESSI0S(x), ref, 1e-6 * ref);
    }
    EXPECT_EQ(BESSI0S(0.0), 0.0);
    EXPECT_NEAR(BESSI0S(1.0e6), 1.0, 1e-6);  // tends to 1 for large x
}

// Reference: the disk integral by Simpson's rule on a fine grid.
double disk_profile(double eta, double s) {
    const int n = 20000;
    auto f = [&](double r) {
        const double z = 2.0 * eta * r / (s * s);
        // exp(-(r^2 + eta^2)/s^2) I0(z) = exp(-(r - eta)^2/s^2) exp(-z) I0(z)
        return 2.0 * r / (s * s) * std::exp(-(r - eta) * (r - eta) / (s * s)) * std::exp(-z) *
               std::cyl_bessel_i(0.0, z);
    };
    double sum = f(0.0) + f(1.0);
    for (int i = 1; i < n; ++i) sum += (i % 2 ? 4.0 : 2.0) * f(static_cast<double>(i) / n);
    return sum / (3.0 * n);
}

TEST(Puffprof, FollowsTheDiskIntegral) {
    // The trapezoidal rule with step s/5 over eta +- 4 s: a few per cent.
    for (double s : {0.3, 0.7, 1.5, 3.0}) {
        for (double eta : {0.1, 0.6, 1.0, 1.5, 2.5}) {
            SCOPED_TRACE(testing::Message() << "s=" << s << " eta=" << eta);
            const double ref = disk_profile(eta, s);
            EXPECT_NEAR(PUFFPROF(eta, s), ref, 0.03 * ref + 2e-3);
        }
    }
    // A sharp disk: 1 inside, 0 well outside.
    EXPECT_NEAR(PUFFPROF(0.3, 0.02), 1.0, 0.02);
    EXPECT_LT(PUFFPROF(2.0, 0.02), 1e-6);
}

TEST(Puffprof, FirstNodeBeyondTheDisk) {
    // eta - 4 s > 1 but eta - 4.2 s < 1: only the panel from eta - 4.2 s to 1.
    const double pi = 3.1415927;
    const double eta = 1.41, s = 0.1;
    const double w = 1.0 - (eta - 4.2 * s);
    const double e = -((1.0 - eta) / s) * ((1.0 - eta) / s) - std::log(s);
    const double f1 = BESSI0S(2.0 * eta / (s * s)) * std::sqrt(1.0 / (eta * pi)) * std::exp(e);
    EXPECT_NEAR(PUFFPROF(eta, s), f1 * w * 0.5, 1e-12);
    EXPECT_GT(PUFFPROF(eta, s), 0.0);
    // eta - 4.2 s > 1: that panel is negative and the result is clipped to 0.
    EXPECT_EQ(PUFFPROF(1.5, 0.1), 0.0);
}

// ---------------------------------------------------------------------------
// SIGYZ

TEST(Sigyz, VerticalCoefficientEntries) {
    const double z0 = 0.03;  // roughness factor 1
    struct Case {
        double s2, x, expected;
        const char* what;
    };
    auto pw = [](double a, double b, double x) { return a * std::pow(x, b); };
    const Case cases[] = {
        {6.0, 1000.0, pw(0.0617, 0.7884, 1000.0), "s2 = 6: entry 7 up to 1400 m"},
        {6.0, 1400.0, pw(0.0617, 0.7884, 1400.0), "s2 = 6: the limit itself is still near"},
        {6.0, 1400.5, pw(0.999, 0.4052, 1400.5), "s2 = 6: entry 14 beyond 1400 m"},
        {4.0, 500.0, 0.5 * (pw(0.0975, 0.8414, 500.0) + pw(0.105, 0.7692, 500.0)),
         "s2 = 4: half way between entries 5 and 6"},
        {5.0, 500.0, (1.0 - 0.5 / 1.5) * pw(0.105, 0.7692, 500.0) + 0.5 / 1.5 * pw(0.0617, 0.7884, 500.0),
         "s2 = 5: entries 6 and 7 with d = 1.5"},
        {4.0, 1200.0, 0.5 * (pw(0.6097, 0.5808, 1200.0) + pw(0.105, 0.7692, 1200.0)),
         "s2 = 4 at 1200 m: entry 5 shifted to 12, entry 6 not yet"},
        {1.0, 100.0, 0.5 * (pw(0.0414, 1.3155, 100.0) + pw(0.1036, 1.0026, 100.0)),
         "s2 = 1: half way between entries 2 and 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(SIGYZ(z0, 4.0, c.s2, c.x, 10.0).sz, c.expected, 1e-9 * c.expected);
    }
}

TEST(Sigyz, CrosswindCoefficientAndFactors) {
    // s1 = 4, z0 = 0.3 (factor 10^0.2), averaging time 60 (factor 6^0.2).
    const double x = 2000.0;
    const double base = (0.479 - 0.1232 * 4.0 + 0.00904 * 16.0) * std::pow(x, 0.9);
    const SigmaYZ s = SIGYZ(0.3, 4.0, 4.0, x, 60.0);
    EXPECT_NEAR(s.sy, base * std::pow(10.0, 0.2) * std::pow(6.0, 0.2), 1e-9 * s.sy);
    // The roughness factor multiplies sigma-z too; the averaging time does not.
    EXPECT_NEAR(s.sz, SIGYZ(0.03, 4.0, 4.0, x, 10.0).sz * std::pow(10.0, 0.2), 1e-9 * s.sz);
}

TEST(Sigyz, StabilityOutsideTheTableTakesTheEndClasses) {
    // The table holds 0..6.5; beyond it the end classes are used instead of
    // reading outside the table.
    EXPECT_DOUBLE_EQ(SIGYZ(0.03, 6.0, 9.0, 800.0, 10.0).sz, SIGYZ(0.03, 6.0, 6.0, 800.0, 10.0).sz);
    EXPECT_DOUBLE_EQ(SIGYZ(0.03, 1.0, -3.0, 800.0, 10.0).sz, SIGYZ(0.03, 1.0, 0.0, 800.0, 10.0).sz);
    EXPECT_TRUE(std::isfinite(SIGYZ(0.03, 1.0, std::nan(""), 800.0, 10.0).sy));
}

// ---------------------------------------------------------------------------
// Smoothing and crossing search

TrackGrid make_grid(double kind) {
    TrackGrid g;
    g.at(1, 4) = kind;
    for (int k = 0; k < 16; ++k) g.at(1, 9 + k) = kOffsets[k];
    return g;
}

const PassiveParams kNeutral{0.1, 4.0, 4.0, 10.0};

TEST(Smoothing, DenseRowKeepsTopHatAndNeverExceedsIt) {
    for (double kind : {1.0, 2.0}) {
        for (double x : {0.06, 1.0, 50.0, 800.0, 5000.0}) {
            SCOPED_TRACE(testing::Message() << "kind=" << kind << " x=" << x);
            TrackGrid g = make_grid(kind);
            g.at(3, 2) = x;
            g.at(3, 4) = 0.25;  // top-hat, kg/m3
            g.at(3, 5) = 30.0;
            g.at(3, 6) = 1.5;
            if (kind < 1.5)
                puff_smoothing(kNeutral, 2, 3, 3, 1e-9, g, 0);
            else
                plume_smoothing(kNeutral, 2, 3, 3, 1e-9, g, 0);
            EXPECT_EQ(g.at(3, 8), 0.25);
            EXPECT_LE(g.at(3, 4), 0.25);
            EXPECT_GT(g.at(3, 4), 0.0);
            // The crosswind profile falls off away from the centre line, up to
            // the error of its quadrature and of the error-function fit.
            for (int k = 10; k <= 24; ++k) EXPECT_LE(g.at(3, k), g.at(3, k - 1) + 0.01 * 0.25);
            EXPECT_LE(g.at(3, 9), 0.25 * 1.01);
            EXPECT_LT(g.at(3, 24), 0.01 * g.at(3, 9));
        }
    }
}

TEST(Smoothing, PeakOnlyChangesColumnsFourAndEight) {
    for (double kind : {1.0, 2.0}) {
        TrackGrid g = make_grid(kind);
        for (int j = 1; j <= kCols; ++j) g.at(5, j) = 100.0 + j;  // target row, stale values
        g.at(4, 2) = 300.0;
        g.at(4, 5) = 40.0;
        g.at(4, 6) = 2.0;
        g.at(4, 8) = 0.1;
        g.at(5, 2) = 900.0;
        const TrackGrid before = g;
        if (kind < 1.5)
            puff_smoothing(kNeutral, 2, 4, 5, 0.0, g, kPeakOnly);
        else
            plume_smoothing(kNeutral, 2, 4, 5, 0.0, g, kPeakOnly);
        for (int i = 1; i <= kRows; ++i)
            for (int j = 1; j <= kCols; ++j) {
                if (i == 5 && (j == 4 || j == 8)) continue;
                ASSERT_EQ(g.at(i, j), before.at(i, j)) << "row " << i << " column " << j;
            }
        EXPECT_EQ(g.at(5, 8), 104.0);  // column 8 of the target keeps its column 4
        EXPECT_LT(g.at(5, 4), 0.1);
    }
}

TEST(Smoothing, ProfileAtAPeakEqualToTheThreshold) {
    // The plume writes the profile when the peak equals the threshold; the
    // puff only when it is strictly above.
    for (double kind : {1.0, 2.0}) {
        SCOPED_TRACE(kind);
        TrackGrid g = make_grid(kind);
        g.at(3, 2) = 700.0;
        g.at(3, 4) = 0.5;
        g.at(3, 5) = 20.0;
        g.at(3, 6) = 1.0;
        const TrackGrid start = g;
        auto smooth = [&](TrackGrid& t, double thr) {
            if (kind < 1.5)
                puff_smoothing(kNeutral, 2, 3, 3, thr, t, 0);
            else
                plume_smoothing(kNeutral, 2, 3, 3, thr, t, 0);
        };
        TrackGrid probe = start;
        smooth(probe, 1e9);
        const double peak = probe.at(3, 4);
        EXPECT_EQ(probe.at(3, 9), 0.0);  // above the peak: no profile
        TrackGrid at = start;
        smooth(at, peak);
        EXPECT_EQ(at.at(3, 4), peak);
        if (kind < 1.5)
            EXPECT_EQ(at.at(3, 9), 0.0);
        else
            EXPECT_GT(at.at(3, 9), 0.0);
    }
}

// Concentration of a probe at distance `dist` from the reference row's
// top-hat (peak only), for checking the search's result.
double probe_at(TrackGrid g, int ir, double dist) {
    g.at(ir + 1, 2) = dist;
    if (g.at(1, 4) < 1.5)
        puff_smoothing(kNeutral, 2, ir, ir + 1, 0.0, g, kPeakOnly);
    else
        plume_smoothing(kNeutral, 2, ir, ir + 1, 0.0, g, kPeakOnly);
    return g.at(ir + 1, 4);
}

TrackGrid reference_grid(double kind) {
    TrackGrid g = make_grid(kind);
    g.at(2, 2) = kind < 1.5 ? 0.0 : 0.01;
    g.at(10, 2) = 300.0;
    g.at(10, 4) = 0.004;
    g.at(10, 5) = 60.0;
    g.at(10, 6) = 3.0;
    g.at(10, 8) = 0.01;
    return g;
}

TEST(CrossingSearch, EndsBelowTheThresholdWithinAStrideOfTheCrossing) {
    for (double kind : {1.0, 2.0}) {
        for (double thr : {1e-4, 1e-6, 1e-8}) {
            SCOPED_TRACE(testing::Message() << "kind=" << kind << " thr=" << thr);
            TrackGrid g = reference_grid(kind);
            const TrackGrid start = g;
            const Crossing c = crossing_search(kNeutral, 2, 10, thr, g);
            EXPECT_EQ(c.end, CrossingEnd::Converged);
            EXPECT_LE(probe_at(start, 10, 300.0 + c.d), thr);
            EXPECT_GT(probe_at(start, 10, 300.0 + c.d - 100.0), thr);
            EXPECT_DOUBLE_EQ(c.dx, (c.d + 100.0) / 90.0);
            // The probe row keeps its last distance; its concentrations are cleared.
            EXPECT_DOUBLE_EQ(g.at(11, 2), 300.0 + c.d);
            EXPECT_EQ(g.at(11, 4), 0.0);
            EXPECT_EQ(g.at(11, 8), 0.0);
        }
    }
}

// The search walked literally, stride by stride, with the same probes.
// It stops at the 1.0 m floor as the search does (the literal walk would step back
// for ever there); `limit` bounds its probes for the test's sake.
struct Walked {
    double d;
    double last_probe;
    bool ended;
};
Walked walk_crossing(const PassiveParams& p, int io, int ir, double thr, TrackGrid g, long limit) {
    const int pr = ir + 1;
    double d = 5001.0, step = 5000.0;
    bool reversed = false;
    for (long n = 0; n < limit; ++n) {
        double dist = g.at(ir, 2) + d;
        const bool floored = dist < 1.0;
        if (floored) dist = 1.0;
        g.at(pr, 2) = dist;
        if (g.at(1, 4) < 1.5)
            puff_smoothing(p, io, ir, pr, thr, g, kPeakOnly);
        else
            plume_smoothing(p, io, ir, pr, thr, g, kPeakOnly);
        if (g.at(pr, 4) > thr) {
            if (reversed) {
                step = -step / 2.0;
                reversed = false;
            }
            d += step;
            continue;
        }
        if (std::fabs(step) < 100.0) return {d, g.at(pr, 2), true};
        if (!reversed) {
            step = -step / 2.0;
            reversed = true;
        }
        if (floored && std::fabs(step) >= 100.0) return {std::max(1.0 - g.at(ir, 2), 0.0), 1.0, true};
        d += step;
    }
    return {d, g.at(pr, 2), false};
}

TEST(CrossingSearch, SameEndAsTheStrideByStrideWalk) {
    // Reference rows of all sizes, near and far thresholds, both forms, and
    // reference rows behind the origin (a puff that drifted back): the walk
    // out by bisection must end exactly where the stride-by-stride walk ends.
    std::mt19937 rng(20240611);
    auto uni = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    int compared = 0;
    for (int n = 0; n < 400; ++n) {
        const double kind = n % 2 ? 2.0 : 1.0;
        const PassiveParams p{std::pow(10.0, uni(-3.0, 0.0)), std::round(uni(0.0, 6.4) * 100) / 100,
                              std::round(uni(0.0, 6.4) * 100) / 100, 10.0};
        TrackGrid g = make_grid(kind);
        g.at(2, 2) = kind < 1.5 ? 0.0 : 0.01;
        const int ir = 2 + n % 60;
        g.at(ir, 2) = n % 7 == 0 ? -uni(0.0, 12000.0) : std::pow(10.0, uni(-1.0, 4.5));
        g.at(ir, 5) = std::pow(10.0, uni(-0.5, 3.3));
        g.at(ir, 6) = std::pow(10.0, uni(-1.0, 2.0));
        g.at(ir, 8) = std::pow(10.0, uni(-4.0, 0.0));
        // Thresholds whose crossing lies between about 5 km and 500 km.
        const double thr = g.at(ir, 8) * std::pow(10.0, -uni(1.0, 9.0));
        const Walked w = walk_crossing(p, 2, ir, thr, g, 200000);
        if (!w.ended) continue;
        ++compared;
        SCOPED_TRACE(testing::Message() << "case " << n << " kind " << kind << " s2 " << p.s2);
        TrackGrid h = g;
        const Crossing c = crossing_search(p, 2, ir, thr, h);
        ASSERT_EQ(c.d, w.d);
        EXPECT_EQ(h.at(ir + 1, 2), w.last_probe);
    }
    EXPECT_GT(compared, 300);
}

TEST(CrossingSearch, CrossingJustBeforeThePuffSwitchPoint) {
    // The puff's crosswind factor jumps up by 5 % where q = Ay^2 reaches 10
    // (here near 500 km): with the threshold just above the last probe before
    // that point, the walk ends there and not at the later crossing beyond it.
    const PassiveParams p = kNeutral;
    TrackGrid g = make_grid(1.0);
    g.at(2, 2) = 0.0;
    g.at(5, 2) = 300.0;
    g.at(5, 5) = 10000.0;
    g.at(5, 6) = 10.0;
    g.at(5, 8) = 0.01;
    // Last stride before the switch point.
    double before = 0.0;
    for (double d = 5001.0;; d += 5000.0) {
        const SigmaYZ s = SIGYZ(p.z0, p.s1, p.s2, 300.0 + d, p.avg_time);
        const double ay = std::sqrt(2.0) * s.sy / 10000.0;
        if (ay * ay >= 10.0) break;
        before = d;
    }
    ASSERT_GT(before, 200000.0);
    const double c_before = probe_at(g, 5, 300.0 + before);
    const double c_after = probe_at(g, 5, 300.0 + before + 5000.0);
    ASSERT_GT(c_after, c_before * 1.02);  // the jump
    const double thr = c_before * 1.001;
    const Walked w = walk_crossing(p, 2, 5, thr, g, 100000);
    ASSERT_TRUE(w.ended);
    EXPECT_LT(w.d, before + 100.0);
    TrackGrid h = g;
    EXPECT_EQ(crossing_search(p, 2, 5, thr, h).d, w.d);
}

TEST(CrossingSearch, FarCrossingsAreFoundNotCut) {
    // Large releases at low levels of concern cross their threshold thousands
    // of kilometres out (a 1000 kg/s chlorine plume in stable air at 0.1 ppm
    // near 4E7 m, see the driver tests); the walk out must reach such
    // crossings, and far beyond, without a probe per stride.
    for (double kind : {1.0, 2.0}) {
        for (double far : {2.0e7, 3.0e8, 1.7e10}) {
            SCOPED_TRACE(testing::Message() << "kind=" << kind << " far=" << far);
            TrackGrid g = reference_grid(kind);
            const TrackGrid start = g;
            const double thr = probe_at(start, 10, 300.0 + far);
            const Crossing c = crossing_search(kNeutral, 2, 10, thr, g);
            EXPECT_EQ(c.end, CrossingEnd::Converged);
            EXPECT_LE(probe_at(start, 10, 300.0 + c.d), thr);
            EXPECT_GT(probe_at(start, 10, 300.0 + c.d - 100.0), thr);
            EXPECT_NEAR(c.d, far, 100.0);
            EXPECT_LT(c.probes, 200);
            if (far < 1e9) {
                const Walked w = walk_crossing(kNeutral, 2, 10, thr, start, 1000000);
                ASSERT_TRUE(w.ended);
                EXPECT_EQ(c.d, w.d);
            }
        }
    }
}

TEST(CrossingSearch, BoundsForSearchesThatWouldNeverEnd) {
    for (double kind : {1.0, 2.0}) {
        SCOPED_TRACE(kind);
        // Threshold 0.0: the concentration never falls to it.
        TrackGrid g = reference_grid(kind);
        const Crossing far = crossing_search(kNeutral, 2, 10, 0.0, g);
        EXPECT_EQ(far.end, CrossingEnd::DistanceCap);
        EXPECT_GE(far.d, kMaxCrossingDistance);
        EXPECT_LT(far.d, kMaxCrossingDistance + 5000.0);
        EXPECT_EQ(g.at(11, 2), 300.0 + far.d);  // the last probe, at the bound
        EXPECT_LT(far.probes, 200);
        EXPECT_DOUBLE_EQ(far.dx, (far.d + 100.0) / 90.0);
        EXPECT_EQ(g.at(11, 4), 0.0);

        // A threshold above the top-hat: every probe is below it, down to the
        // 1.0 m floor of the probe distance.
        TrackGrid h = reference_grid(kind);
        h.at(10, 2) = 0.5;  // reference row near the origin
        const Crossing near = crossing_search(kNeutral, 2, 10, 1.0, h);
        EXPECT_EQ(near.end, CrossingEnd::Floor);
        EXPECT_EQ(h.at(11, 2), 1.0);  // the probe distance was raised to 1.0 m
        EXPECT_DOUBLE_EQ(near.d, 0.5);
        EXPECT_GT(near.dx, 0.0);
        EXPECT_LT(near.probes, 10);
    }
}

TEST(CrossingSearch, PassiveConcentrationFallsWithDistance) {
    for (double kind : {1.0, 2.0}) {
        SCOPED_TRACE(kind);
        const TrackGrid g = reference_grid(kind);
        double last = probe_at(g, 10, 300.0);
        for (double d = 310.0; d < 2.0e5; d *= 1.05) {
            const double c = probe_at(g, 10, d);
            ASSERT_LT(c, last) << "at " << d << " m";
            last = c;
        }
    }
}

}  // namespace
}  // namespace model
