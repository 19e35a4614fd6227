// Helpers of the generic-mixture and ammonia cloud tests: the fixture folder
// of property files, a cloud builder and phase-array readers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "props/store.h"
#include "thermo/cloudstate.h"

namespace mixture_test {

namespace fs = std::filesystem;

// Makes tests/fixtures/thermo the current folder for the life of the object,
// so that the property files there (CLX chlorine and AMA ammonia, from the
// project's chemical data sheet, plus NMW and NRD: chlorine without a
// molecular weight and without a liquid density, and CLF: chlorine with its
// freezing point moved to 207 K) are found first. Other
// property files still come from the shipped data folder.
class FixtureFolder {
public:
    FixtureFolder() : old_(fs::current_path()) { fs::current_path(fs::path(DM_TEST_FIXTURES) / "thermo"); }
    ~FixtureFolder() {
        std::error_code ec;
        fs::current_path(old_, ec);
    }
    FixtureFolder(const FixtureFolder&) = delete;
    FixtureFolder& operator=(const FixtureFolder&) = delete;

private:
    fs::path old_;
};

struct Inputs {
    const char* code;
    double mch;
    double liquid_fraction;
    double release_temp;
    double air_mass;
    double ta;
    double rel_humidity;
    double heat_added;
};

inline thermo::CloudState cloud(const Inputs& in) {
    thermo::CloudState cs;
    cs.code = in.code;
    cs.mch = in.mch;
    cs.liquid_fraction = in.liquid_fraction;
    cs.release_temp = in.release_temp;
    cs.air_mass = in.air_mass;
    cs.ta = in.ta;
    cs.rel_humidity = in.rel_humidity;
    cs.heat_added = in.heat_added;
    return cs;
}

inline std::string describe(const Inputs& in) {
    return testing::PrintToString(std::string(in.code)) + " MCH=" + std::to_string(in.mch) +
           " lf=" + std::to_string(in.liquid_fraction) + " Trel=" + std::to_string(in.release_temp) +
           " air=" + std::to_string(in.air_mass) + " TA=" + std::to_string(in.ta) +
           " RH=" + std::to_string(in.rel_humidity) + " Q=" + std::to_string(in.heat_added);
}

// Three-species layout (water, air, chemical): element 4 is the phase mass.
constexpr int kMass = 3;
constexpr int kMoles = 4;

inline double total_mass(const thermo::CloudState& cs) {
    return cs.vapour[kMass] + cs.liquid[kMass] + cs.solid[kMass];
}

// Mass of species k (0 water, 1 air, 2 chemical) in all phases.
inline double species_mass(const thermo::CloudState& cs, int k) {
    return cs.vapour[k] * cs.vapour[kMass] + cs.liquid[k] * cs.liquid[kMass] +
           cs.solid[k] * cs.solid[kMass];
}

// Every output still as clear_results leaves it.
inline void expect_no_result(const thermo::CloudState& cs) {
    EXPECT_EQ(cs.cloud_temp, 0.0);
    EXPECT_EQ(cs.cloud_density, 0.0);
    EXPECT_EQ(cs.cloud_volume, 0.0);
    EXPECT_EQ(cs.species_count, 0);
    for (int k = 0; k < thermo::kSpecies; ++k) {
        EXPECT_EQ(cs.species[k], "   ") << k;
        EXPECT_EQ(cs.vapour[k], 0.0) << k;
        EXPECT_EQ(cs.liquid[k], 0.0) << k;
        EXPECT_EQ(cs.solid[k], 0.0) << k;
    }
}

// The outputs of two calls agree exactly.
inline void expect_same_results(const thermo::CloudState& a, const thermo::CloudState& b) {
    EXPECT_EQ(a.cloud_temp, b.cloud_temp);
    EXPECT_EQ(a.cloud_density, b.cloud_density);
    EXPECT_EQ(a.cloud_volume, b.cloud_volume);
    EXPECT_EQ(a.species_count, b.species_count);
    for (int k = 0; k < thermo::kSpecies; ++k) {
        EXPECT_EQ(a.species[k], b.species[k]) << k;
        EXPECT_EQ(a.vapour[k], b.vapour[k]) << k;
        EXPECT_EQ(a.liquid[k], b.liquid[k]) << k;
        EXPECT_EQ(a.solid[k], b.solid[k]) << k;
    }
}

}  // namespace mixture_test
