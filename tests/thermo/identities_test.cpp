// Identities every cloud model keeps, run over the five models through the
// dispatcher: the phases hold all the mass that went in, density x volume is
// that mass, the mass fractions of each phase are fractions adding to 1, and
// the answer scales with the masses (a plume's mass flows give the same
// cloud as the masses of a puff). Each model's own balances (enthalpy,
// equilibria, elements) are in its own test file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mixture_test_util.h"
#include "props/store.h"
#include "tests/support/support.h"
#include "thermo/cloudstate.h"

namespace {

using thermo::CloudState;

struct Model {
    const char* code;
    int fractions;  // species positions of the phase arrays (fractions 0..n-1, the phase mass at n)
    struct State {
        double mch, liquid_fraction, release_temp, air, ta, rh, heat;
    } states[2];
};

// Two states of each model that it resolves: a dense cold cloud and a more
// dilute or humid one.
const Model kModels[] = {
    {"CLX", 3, {{10.0, 0.8, 239.2, 100.0, 274.15, 50.0, 0.0}, {1.0, 0.0, 239.2, 1000.0, 293.15, 50.0, 0.0}}},
    {"AMA", 3, {{10.0, 0.5, 239.7, 100.0, 293.15, 80.0, 0.0}, {1000.0, 0.8, 239.7, 100.0, 283.15, 20.0, 0.0}}},
    {"NOX", 6, {{1.0, 0.0, 294.3, 5.0, 303.15, 100.0, 0.0}, {1.0, 0.0, 270.0, 10.0, 283.15, 80.0, 1.0e4}}},
    {"HFX", 7, {{1.0, 0.5, 292.7, 10.0, 298.15, 50.0, 0.0}, {1.0, 0.0, 300.0, 2.0, 298.15, 100.0, 0.0}}},
    {"FXX", 4, {{1.0, 0.0, 288.0, 10.0, 298.15, 50.0, 0.0}, {1.0, 0.0, 300.0, 100.0, 313.15, 100.0, 0.0}}},
};

// Mass balances close to the last digits; the searches end on temperature
// tolerances, which a change of scale does not move.
constexpr double kMassTol = 1.0e-9;

class CloudIdentities : public ::testing::TestWithParam<Model> {
protected:
    void SetUp() override { props::PROPIN(store_); }
    CloudState run(const Model::State& s, double scale = 1.0) {
        CloudState cs;
        cs.code = GetParam().code;
        cs.mch = s.mch * scale;
        cs.liquid_fraction = s.liquid_fraction;
        cs.release_temp = s.release_temp;
        cs.air_mass = s.air * scale;
        cs.ta = s.ta;
        cs.rel_humidity = s.rh;
        cs.heat_added = s.heat * scale;
        thermo::ThermoContext ctx{store_};
        thermo::CLUDCC(ctx, cs);
        return cs;
    }
    mixture_test::FixtureFolder folder_;  // the chlorine and ammonia property files of the fixtures
    props::PropertyStore store_;
};

TEST_P(CloudIdentities, MassFractionsAndScale) {
    const Model& m = GetParam();
    const auto n = static_cast<std::size_t>(m.fractions);
    for (const Model::State& s : m.states) {
        SCOPED_TRACE(testing::Message() << m.code << " mch " << s.mch << " air " << s.air << " ta " << s.ta);
        const CloudState cs = run(s);
        ASSERT_GT(cs.cloud_density, 0.0) << "no result";
        const double total = s.mch + s.air;
        EXPECT_TRUE(support::near_rel(cs.vapour[n] + cs.liquid[n] + cs.solid[n], total, kMassTol));
        EXPECT_TRUE(support::near_rel(cs.cloud_density * cs.cloud_volume, total, kMassTol));
        for (const auto* phase : {&cs.vapour, &cs.liquid, &cs.solid}) {
            const auto& a = *phase;
            if (a[n] == 0.0) continue;
            double sum = 0.0;
            for (std::size_t k = 0; k < n; ++k) {
                EXPECT_GE(a[k], 0.0) << k;
                EXPECT_LE(a[k], 1.0 + kMassTol) << k;
                sum += a[k];
            }
            EXPECT_NEAR(sum, 1.0, kMassTol);
        }

        const double scale = 40.0;
        const CloudState big = run(s, scale);
        EXPECT_NEAR(big.cloud_temp, cs.cloud_temp, 1e-9);
        EXPECT_TRUE(support::near_rel(big.cloud_density, cs.cloud_density, kMassTol));
        EXPECT_TRUE(support::near_rel(big.cloud_volume, scale * cs.cloud_volume, kMassTol));
    }
}

INSTANTIATE_TEST_SUITE_P(Models, CloudIdentities, ::testing::ValuesIn(kModels),
                         [](const testing::TestParamInfo<Model>& i) { return std::string(i.param.code); });

}  // namespace
