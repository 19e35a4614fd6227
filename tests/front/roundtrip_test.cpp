// zeph explain then zeph deck gives the deck back byte for byte: every deck
// under data/, and 1000 generated decks with values in every field.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "front/casefile.h"
#include "front/decktext.h"
#include "io/records.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;
using front::field;

std::string round_trip(const std::string& deck, const std::vector<front::Chemical>& chemicals, std::string& toml) {
    const front::DeckValues v = front::read_deck_text(deck, "DISP.INP");
    std::vector<std::string> notes;
    toml = front::explain_deck(v, chemicals, notes);
    EXPECT_TRUE(notes.empty()) << notes.front();
    return front::deck_text(front::case_from_toml(toml, "explained.toml", chemicals).deck);
}

TEST(RoundTrip, EveryDeckInTheDataFolder) {
    const std::vector<front::Chemical> chemicals = front::find_chemicals();
    int decks = 0;
    for (const auto& e : fs::recursive_directory_iterator(DM_TEST_DATA)) {
        if (e.path().filename() != "DISP.INP") continue;
        SCOPED_TRACE(e.path().string());
        const std::string deck = support::slurp(e.path());
        std::string toml;
        EXPECT_EQ(round_trip(deck, chemicals, toml), deck) << toml;
        ++decks;
    }
    EXPECT_GE(decks, 2);
}

// An example folder's case file writes that folder's deck.
TEST(RoundTrip, ExampleCaseFilesWriteTheirDecks) {
    const std::vector<front::Chemical> chemicals = front::find_chemicals();
    int cases = 0;
    for (const auto& e : fs::directory_iterator(fs::path(DM_TEST_DATA) / "examples")) {
        if (!fs::exists(e.path() / "case.toml")) continue;
        SCOPED_TRACE(e.path().string());
        const std::string deck = front::deck_text(front::read_case_file(e.path() / "case.toml", chemicals).deck);
        if (fs::exists(e.path() / "DISP.INP")) {
            EXPECT_EQ(deck, support::slurp(e.path() / "DISP.INP"));
        }
        ++cases;
    }
    EXPECT_GE(cases, 6);
}

// A value for a field: `digits` digits in all, the field's decimals, within
// [lo, hi] (in units of the last decimal).
double pick(std::mt19937& g, std::size_t i, long long lo, long long hi) {
    const auto& f = front::kDeckFields[i];
    const long long n = std::uniform_int_distribution<long long>(lo, hi)(g);
    if (f.format == dispmod::deck::Format::E) {
        // d+1 significant digits times a power of ten.
        const int e = std::uniform_int_distribution<int>(-20, 20)(g);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%lldE%d", n, e);
        return std::strtod(buf, nullptr);
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lldE-%d", n, f.decimals);
    return std::strtod(buf, nullptr);
}

TEST(RoundTrip, GeneratedDecks) {
    std::mt19937 g(20261224);
    const std::vector<front::Chemical> chemicals = front::find_chemicals();
    ASSERT_FALSE(chemicals.empty());
    const auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
    // Dose option sets that select a contoured profile, by contour kind.
    const std::array<std::array<int, 4>, 3> conc_sets = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}}};
    const std::array<std::array<int, 4>, 4> dose_sets = {{{1, 0, 1, 0}, {0, 1, 0, 1}, {1, 1, 1, 1}, {1, 0, 1, 1}}};
    const std::string printable = " ABCXYZabcxyz0189.,:;!?'\"\\/()#-_=+*&%$@[]{}<>|~`^";
    for (int k = 0; k < 1000; ++k) {
        SCOPED_TRACE(k);
        front::DeckValues v;
        // Any value that fits for the fields no calculation reads.
        for (std::size_t i = 0; i < front::kFieldCount; ++i) {
            const auto& f = front::kDeckFields[i];
            if (f.used || f.format == dispmod::deck::Format::A) continue;
            if (f.format == dispmod::deck::Format::I) {
                v.num[i] = f.width == 1 ? uni(0, 9) : uni(-9, 99);
            } else if (f.format == dispmod::deck::Format::E) {
                v.num[i] = uni(0, 3) == 0 ? 0.0 : pick(g, i, -999999, 999999);
            } else {
                const long long top = static_cast<long long>(std::pow(10.0, f.width - 1)) - 1;
                v.num[i] = uni(0, 3) == 0 ? 0.0 : pick(g, i, -top / 10, top);
            }
        }
        std::string title;
        for (int c = uni(0, 40); c > 0; --c) title += printable[static_cast<std::size_t>(uni(0, static_cast<int>(printable.size()) - 1))];
        v.text[field("case_title")] = std::string(io::rtrim(title));
        v.text[field("chem_code")] = chemicals[static_cast<std::size_t>(uni(0, static_cast<int>(chemicals.size()) - 1))].code;
        v.num[field("release_mode")] = uni(1, 6);
        v.num[field("release_temp")] = pick(g, field("release_temp"), 1, 9999);
        v.num[field("air_temp")] = pick(g, field("air_temp"), 1, 9999);
        v.num[field("ground_temp")] = pick(g, field("ground_temp"), 1, 9999);
        v.num[field("relative_humidity")] = pick(g, field("relative_humidity"), 0, 1000);
        v.num[field("wind_direction")] = pick(g, field("wind_direction"), 0, 3600);
        v.num[field("stability_crosswind")] = pick(g, field("stability_crosswind"), 0, 650);
        v.num[field("stability_vertical")] = uni(0, 1) ? v.num[field("stability_crosswind")] : pick(g, field("stability_vertical"), 0, 650);
        v.num[field("wind_speed")] = pick(g, field("wind_speed"), 1, 9999999);
        v.num[field("friction_velocity")] = pick(g, field("friction_velocity"), 1, 9999999);
        v.num[field("ambient_pressure")] = pick(g, field("ambient_pressure"), 1, 9999999);
        v.num[field("wind_mode")] = uni(0, 1);
        v.num[field("roughness")] = pick(g, field("roughness"), 1, 9999999);
        v.num[field("averaging_time")] = pick(g, field("averaging_time"), 1, 99999);
        v.num[field("cutoff_time")] = pick(g, field("cutoff_time"), 0, 9999);
        v.num[field("release_time")] = uni(0, 1) ? uni(0, 480) * 0.05 * 1 + 0.0 : pick(g, field("release_time"), 0, 9999);
        v.num[field("release_time")] = std::strtod(io::fmt_F(v.num[field("release_time")], 5, 2).c_str(), nullptr);
        v.num[field("amount")] = pick(g, field("amount"), 1, 999999999);
        v.num[field("liquid_fraction")] = pick(g, field("liquid_fraction"), 0, 1000);
        v.num[field("initial_air")] = uni(0, 2) == 0 ? 0.0 : pick(g, field("initial_air"), 1, 999999999);
        v.num[field("initial_radius")] = pick(g, field("initial_radius"), 1, 99999999);
        v.num[field("heat_added")] = uni(0, 2) == 0 ? 0.0 : pick(g, field("heat_added"), -99999, 99999);
        v.num[field("pretravel_distance")] = pick(g, field("pretravel_distance"), 0, 99999);
        v.num[field("pretravel_speed")] = pick(g, field("pretravel_speed"), 0, 9999);
        const bool dose = uni(0, 1) == 1;
        v.num[field("contour_kind")] = dose;
        const auto& o = dose ? dose_sets[static_cast<std::size_t>(uni(0, 3))] : conc_sets[static_cast<std::size_t>(uni(0, 2))];
        for (std::size_t j = 0; j < 4; ++j) v.num[field("dose_option_" + std::to_string(j + 1))] = o[j];
        v.num[field("conc_level")] = uni(0, 3) == 0 ? 0.0 : pick(g, field("conc_level"), 1, 99999999);
        v.num[field("dose_level")] = dose ? pick(g, field("dose_level"), 1, 999999999) : 0.0;
        // The chemical's default level only where it has one.
        if (v.num[field("conc_level")] == 0.0) {
            for (const auto& c : chemicals)
                if (c.code == v.text[field("chem_code")] && !(c.default_ppm > 0.0)) v.num[field("conc_level")] = 1.0;
        }
        const std::string deck = front::deck_text(v);
        std::string toml;
        const std::string again = round_trip(deck, chemicals, toml);
        ASSERT_EQ(again, deck) << toml;
    }
}

}  // namespace
