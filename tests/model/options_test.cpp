// The two model options: their words, and what each does to the smoothing of
// the dense and the passive rows (and nothing else).
#include <gtest/gtest.h>

#include <cmath>

#include "model/grid.h"
#include "model/input.h"
#include "model/passive.h"
#include "model/plume.h"

namespace model {
namespace {

TEST(ModelOptions, WordsBothWays) {
    struct Case {
        const char* words;
        bool passive_wind, dense_vertical;
        const char* bad;
    };
    const Case cases[] = {
        {"", false, false, ""},
        {"passive-wind", true, false, ""},
        {"  DENSE-vertical ", false, true, ""},
        {"passive-wind,dense-vertical", true, true, ""},
        {"dense-vertical\tpassive-wind", true, true, ""},
        {"passive-wind, windy", false, false, "windy"},  // nothing set when a word is wrong
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        ModelSwitches s;
        EXPECT_EQ(set_option_words(s, c.words), c.bad);
        EXPECT_EQ(s.passive_wind, c.passive_wind);
        EXPECT_EQ(s.dense_vertical, c.dense_vertical);
    }
    ModelSwitches s;
    EXPECT_EQ(option_words(s), "");
    s.dense_vertical = true;
    EXPECT_EQ(option_words(s), "dense-vertical");
    s.passive_wind = true;
    EXPECT_EQ(option_words(s), "passive-wind dense-vertical");
    ModelSwitches back;
    EXPECT_EQ(set_option_words(back, option_words(s)), "");
    EXPECT_TRUE(back.passive_wind && back.dense_vertical);
}

constexpr double kOffsets[16] = {0.1, 0.3, 0.6, 1.0, 1.5, 2.0, 2.5, 5.0,
                                 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 5000.0};

// A plume grid: origin row 2 at 0.01 m, reference (transition) row 10 at
// 300 m with b = 60 m, H = 3 m, top-hat 0.01 kg/m3, speed 1.2 m/s; row 11 a
// passive row 1000 m out.
TrackGrid plume_grid() {
    TrackGrid g;
    g.at(1, 4) = 2.0;
    for (int k = 0; k < 16; ++k) g.at(1, 9 + k) = kOffsets[k];
    g.at(2, 2) = 0.01;
    g.at(10, 2) = 300.0;
    g.at(10, 3) = 1.2;
    g.at(10, 4) = 0.01;
    g.at(10, 5) = 60.0;
    g.at(10, 6) = 3.0;
    g.at(10, 8) = 0.01;
    g.at(11, 2) = 1000.0;
    return g;
}

const PassiveParams kNeutral{0.1, 4.0, 4.0, 10.0};

TEST(DenseVertical, DenseRowsSpreadCrosswindOnly) {
    PassiveParams on = kNeutral;
    on.dense_vertical = true;
    for (double kind : {1.0, 2.0}) {
        SCOPED_TRACE(kind);
        TrackGrid off = plume_grid(), g = plume_grid();
        off.at(1, 4) = g.at(1, 4) = kind;
        if (kind < 1.5) {
            puff_smoothing(kNeutral, 2, 10, 10, 0.0, off, 0);
            puff_smoothing(on, 2, 10, 10, 0.0, g, 0);
        } else {
            plume_smoothing(kNeutral, 2, 10, 10, 0.0, off, 0);
            plume_smoothing(on, 2, 10, 10, 0.0, g, 0);
        }
        const SigmaYZ s = SIGYZ(0.1, 4.0, 4.0, 300.0 - 0.01, 10.0);
        const double ay = std::sqrt(2.0) * s.sy / 60.0, az = std::sqrt(2.0) * s.sz / 3.0;
        const double fy = kind < 1.5 ? 1.0 - std::exp(-1.0 / (ay * ay)) : ERFDIF(0.0, 1.0 / ay);
        EXPECT_DOUBLE_EQ(g.at(10, 4), 0.01 * fy);  // vertical factor 1
        const double fz = kind < 1.5 ? ERF(1.0 / az) : ERFDIF(0.0, 1.0 / az);
        EXPECT_DOUBLE_EQ(off.at(10, 4), 0.01 * fy * fz);
        EXPECT_GT(g.at(10, 4), off.at(10, 4));  // no longer counted twice
    }
}

TEST(DenseVertical, PassiveRowsCountSigmaZFromTheTransition) {
    PassiveParams on = kNeutral;
    on.dense_vertical = true;
    TrackGrid g = plume_grid();
    // At the transition's own distance the vertical factor is still 1.
    g.at(11, 2) = 300.0;
    plume_smoothing(on, 2, 10, 11, 0.0, g, kPeakOnly);
    const SigmaYZ s0 = SIGYZ(0.1, 4.0, 4.0, 300.0 - 0.01, 10.0);
    EXPECT_DOUBLE_EQ(g.at(11, 4), 0.01 * ERFDIF(0.0, 60.0 / (std::sqrt(2.0) * s0.sy)));
    // 700 m beyond it: sigma-y from the origin, sigma-z from the transition.
    g.at(11, 2) = 1000.0;
    plume_smoothing(on, 2, 10, 11, 0.0, g, kPeakOnly);
    const SigmaYZ sy = SIGYZ(0.1, 4.0, 4.0, 1000.0 - 0.01, 10.0);
    const SigmaYZ sz = SIGYZ(0.1, 4.0, 4.0, 700.0, 10.0);
    EXPECT_DOUBLE_EQ(g.at(11, 4), 0.01 * ERFDIF(0.0, 60.0 / (std::sqrt(2.0) * sy.sy)) *
                                      ERFDIF(0.0, 3.0 / (std::sqrt(2.0) * sz.sz)));
}

TEST(PassiveWind, PassiveRowsKeepTheTransitionMassFlux) {
    PassiveParams on = kNeutral;
    on.flux_speed = 1.2;
    on.wind_speed = 5.0;
    TrackGrid off = plume_grid(), g = plume_grid();
    plume_smoothing(kNeutral, 2, 10, 11, 0.0, off, 0);
    plume_smoothing(on, 2, 10, 11, 0.0, g, 0);
    // Carried at the mean wind over max(H, sqrt(pi/2) sigma-z).
    const double sz = SIGYZ(0.1, 4.0, 4.0, 1000.0 - 0.01, 10.0).sz;
    const double depth = std::max(3.0, std::sqrt(3.14159265358979 / 2.0) * sz);
    const double up = mean_wind(depth, 5.0, 0.1);
    EXPECT_NEAR(passive_speed(on, 2, 10, 11, g), up, 1e-12 * up);
    EXPECT_GT(depth, 3.0);  // the plume is deeper than the dense layer by then
    EXPECT_NEAR(g.at(11, 4), off.at(11, 4) * 1.2 / up, 1e-12 * off.at(11, 4));
    for (int k = 9; k <= 24; ++k) EXPECT_NEAR(g.at(11, k), off.at(11, k) * 1.2 / up, 1e-12 * (off.at(11, k) + 1e-300));
    // A dense row (reference = target) is not touched.
    TrackGrid d1 = plume_grid(), d2 = plume_grid();
    plume_smoothing(kNeutral, 2, 10, 10, 0.0, d1, 0);
    plume_smoothing(on, 2, 10, 10, 0.0, d2, 0);
    EXPECT_EQ(d1.g, d2.g);
}

// With either option the crossing search still ends on the low side of the
// threshold, within a stride of the crossing.
TEST(ModelOptions, CrossingSearchStillConverges) {
    PassiveParams a = kNeutral;
    a.flux_speed = 1.2;
    a.wind_speed = 5.0;
    PassiveParams b = kNeutral;
    b.dense_vertical = true;
    PassiveParams ab = a;
    ab.dense_vertical = true;
    for (const PassiveParams* p : {&a, &b, &ab}) {
        for (double thr : {1e-5, 1e-7}) {
            SCOPED_TRACE(testing::Message() << "dv=" << p->dense_vertical << " flux=" << p->flux_speed << " thr=" << thr);
            TrackGrid g = plume_grid();
            const Crossing c = crossing_search(*p, 2, 10, thr, g);
            EXPECT_EQ(c.end, CrossingEnd::Converged);
            TrackGrid t = plume_grid();
            t.at(11, 2) = 300.0 + c.d;
            plume_smoothing(*p, 2, 10, 11, 0.0, t, kPeakOnly);
            EXPECT_LE(t.at(11, 4), thr);
            t.at(11, 2) = 300.0 + c.d - 100.0;
            plume_smoothing(*p, 2, 10, 11, 0.0, t, kPeakOnly);
            EXPECT_GT(t.at(11, 4), thr);
        }
    }
}

}  // namespace
}  // namespace model
