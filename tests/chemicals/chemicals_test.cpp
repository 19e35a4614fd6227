// The shipped chemical property files (data/chemicals/<CODE>PROP.DAT), read
// through PROPIN/PROPRD and the property functions, against reference values
// from sources other than the one each correlation was fitted to.
//
// Which source each correlation came from is recorded in
// data/chemicals/chemicals.json; the rows below name their own source.
// Tolerances: normal boiling point 1 K, vapour pressure 5 %, liquid density
// 3 %, heat of vaporisation at the boiling point 5 % (the accuracy the
// dispersion model needs; the fits themselves are within 0.1-2 % of their
// sources, and published sources differ among themselves by up to 1 K and
// a few per cent).
#include "props/store.h"

#include "io/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

using namespace props;

struct Chemical {
    const char* code;
    const char* name;      // display name, property 800
    const char* formula;   // element symbols with counts, for the molecular weight
    double mw = 0.0;       // g/mol, for a mixture (no formula)
};

constexpr Chemical kChemicals[] = {
    {"CLX", "CHLORINE", "Cl2"},
    {"AMA", "AMMONIA", "N1H3"},
    {"HFX", "HYDROGEN FLUORIDE", "H1F1"},
    {"NOX", "NITROGEN TETROXIDE", "N2O4"},
    {"FXX", "FLUORINE", "F2"},
    {"SO2", "SULFUR DIOXIDE", "S1O2"},
    {"H2S", "HYDROGEN SULFIDE", "H2S1"},
    {"PHG", "PHOSGENE", "C1O1Cl2"},
    {"HCL", "HYDROGEN CHLORIDE", "H1Cl1"},
    {"HCN", "HYDROGEN CYANIDE", "H1C1N1"},
    {"ETO", "ETHYLENE OXIDE", "C2H4O1"},
    {"MIC", "METHYL ISOCYANATE", "C2H3N1O1"},
    {"CH4", "METHANE", "C1H4"},
    // Thorney Island's Freon-12/nitrogen mixture, molar mass as the trials state it.
    {"FNM", "FREON-12/NITROGEN MIXTURE", "", 57.8},
};

// Every property the functions read, with the number of values they accept.
struct PropertyCount {
    std::int32_t code;
    int values;
};
constexpr PropertyCount kProperties[] = {{1, 1},  {2, 1},  {3, 1},  {5, 1},   {7, 8},   {8, 7},  {10, 8},
                                         {11, 2}, {12, 2}, {13, 6}, {15, 1},  {301, 1}, {800, 1}};

class Chemicals : public ::testing::Test {
protected:
    void SetUp() override { PROPIN(s_); }
    PropertyStore s_;
};

double relative_error(double got, double expected) { return got / expected - 1.0; }

// Molecular weight from the formula with the IUPAC/CIAAW conventional atomic
// weights (an independent check of property 1).
double formula_weight(const std::string& f) {
    struct Element {
        const char* symbol;
        double weight;
    };
    constexpr Element kElements[] = {{"Cl", 35.45}, {"H", 1.008},  {"N", 14.007}, {"O", 15.999},
                                     {"F", 18.998403163}, {"S", 32.06}, {"C", 12.011}};
    double mw = 0.0;
    std::size_t i = 0;
    while (i < f.size()) {
        std::size_t j = i + 1;
        while (j < f.size() && std::islower(static_cast<unsigned char>(f[j]))) ++j;
        const std::string sym = f.substr(i, j - i);
        std::size_t k = j;
        while (k < f.size() && std::isdigit(static_cast<unsigned char>(f[k]))) ++k;
        const int n = std::stoi(f.substr(j, k - j));
        bool found = false;
        for (const auto& e : kElements)
            if (sym == e.symbol) mw += n * e.weight, found = true;
        EXPECT_TRUE(found) << "element " << sym;
        i = k;
    }
    return mw;
}

TEST_F(Chemicals, EveryFileLoadsWithEveryPropertyCounted) {
    for (const auto& c : kChemicals) {
        SCOPED_TRACE(c.code);
        for (const auto& p : kProperties) {
            std::int32_t j = 0;
            PROPLF(s_, c.code, p.code, j);
            ASSERT_GT(j, 0) << "property " << p.code << " missing";
            EXPECT_EQ(s_.at(j, 1), 1.0);
            EXPECT_NEAR(s_.at(j, 3), p.values, 0.1) << "property " << p.code;
        }
        // The thirteen properties and nothing else: record 14 ends the table,
        // and the display name is the only text line.
        EXPECT_EQ(s_.at(14, 1), 0.0);
        EXPECT_EQ(s_.text_counter, 1.0);

        EXPECT_EQ(CHMNAM(s_, c.code), io::pad(c.name, 35));
        const double mw = c.mw > 0.0 ? c.mw : formula_weight(c.formula);
        EXPECT_NEAR(CHMMW(s_, c.code), mw, 1e-4 * mw);
        // Values a missing or miscounted record would turn into 0.0.
        EXPECT_GT(CHMTC(s_, c.code), 0.0);
        EXPECT_GT(CHMPC(s_, c.code), 0.0);
        EXPECT_GT(CHMTF(s_, c.code), 0.0);
        EXPECT_GT(CHMHF(s_, c.code), 0.0);
        EXPECT_GT(CHMLOC(s_, c.code), 0.0);
        EXPECT_LT(CHMTF(s_, c.code), CHMTC(s_, c.code));
    }
}

TEST_F(Chemicals, BoilingPointWithin1K) {
    struct Case {
        const char* code;
        double tb;  // published normal boiling point, K
    };
    constexpr Case kCases[] = {
        // CRC Handbook 95th ed., enthalpy-of-vaporization table (boiling points)
        {"CLX", 239.11}, {"AMA", 239.82}, {"NOX", 294.3}, {"FXX", 85.04}, {"SO2", 263.1},
        {"H2S", 213.6},  {"HCL", 188.15}, {"ETO", 283.75}, {"CH4", 111.67},
        // NIST SRD 134 (semiconductor process gases), chlorine: 239.12 K
        {"CLX", 239.12},
        // Lemmon and Span (2006) equation of state for H2S (its NBP, 212.86 K)
        {"H2S", 212.86},
        // NRC AEGL volume 8 (2009) table 4-1, hydrogen fluoride: 19.51 degC
        {"HFX", 292.66},
        // CRC physical-constants tables as listed in the project data sheet
        {"HCN", 298.78}, {"MIC", 311.45}, {"PHG", 281.15},
        // SCOEL/SUM/118 (2006), methyl isocyanate: 39 degC
        {"MIC", 312.15},
        // McGarry (1983) Wagner coefficients for phosgene (their NBP); NRC (1984),
        // Emergency and Continuous Exposure Limits vol. 2, phosgene: 7.5 degC
        {"PHG", 280.68}, {"PHG", 280.65},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.code << " Tb " << c.tb);
        EXPECT_NEAR(TSAT(s_, c.code, 101325.0), c.tb, 1.0);
    }
}

TEST_F(Chemicals, VapourPressureWithin5Percent) {
    struct Case {
        const char* code;
        double t;  // K
        double p;  // Pa
    };
    constexpr Case kCases[] = {
        // Chlorine (file: Perry's Table 2-8) - NIST SRD 134 vapour-pressure table
        {"CLX", 250.0, 159800.0}, {"CLX", 300.0, 820540.0}, {"CLX", 350.0, 2569990.0},
        // Ammonia (Perry) - VDI Heat Atlas D3.1 saturation table
        {"AMA", 270.0, 381000.0}, {"AMA", 310.0, 1424000.0}, {"AMA", 350.0, 3866000.0},
        // Hydrogen fluoride (Perry) - NRC AEGL table 4-1 (917 mmHg at 25 degC);
        // VDI Heat Atlas PPDS vapour-pressure equation
        {"HFX", 298.15, 122256.0}, {"HFX", 273.15, 48390.0}, {"HFX", 365.0, 855292.0},
        // Nitrogen tetroxide (VDI PPDS) - NIOSH Pocket Guide, nitrogen dioxide:
        // 720 mmHg at 68 degF
        {"NOX", 293.15, 95992.0},
        // Fluorine (reference equation of state) - VDI Heat Atlas D3.1 table
        {"FXX", 64.0, 3740.0}, {"FXX", 102.0, 500900.0}, {"FXX", 132.0, 3023000.0},
        // Sulfur dioxide (equation of state) - VDI Heat Atlas PPDS equation
        {"SO2", 250.0, 54309.0}, {"SO2", 293.15, 330919.0}, {"SO2", 373.15, 2778101.0},
        // Hydrogen sulfide (Perry) - Lemmon and Span (2006) equation of state,
        // vapour-pressure ancillary
        {"H2S", 230.0, 224860.0}, {"H2S", 273.15, 1032407.0}, {"H2S", 313.15, 2862732.0},
        // Phosgene (VDI PPDS) - McGarry (1983) Wagner coefficients; NIOSH Pocket
        // Guide 1.6 atm at 68 degF
        {"PHG", 250.0, 26130.0}, {"PHG", 293.15, 160229.0}, {"PHG", 353.15, 882497.0},
        {"PHG", 293.15, 162120.0},
        // Hydrogen chloride (Perry) - Thol et al. (2018) equation of state,
        // CoolProp superancillary
        {"HCL", 204.92, 240767.0}, {"HCL", 237.67, 897234.0}, {"HCL", 288.19, 3764061.0},
        // Hydrogen cyanide (Perry) - VDI Heat Atlas PPDS equation
        {"HCN", 273.15, 35296.0}, {"HCN", 313.15, 168914.0}, {"HCN", 353.15, 561337.0},
        // Ethylene oxide (Perry) - VDI Heat Atlas D3.1 table; Thol et al. (2015)
        // equation of state, vapour-pressure ancillary
        {"ETO", 300.0, 186000.0}, {"ETO", 340.0, 621000.0}, {"ETO", 293.15, 145314.0},
        // Methyl isocyanate (Perry) - SCOEL/SUM/118: 46.4 kPa at 20 degC
        {"MIC", 293.15, 46400.0},
        // Methane (Perry) - VDI Heat Atlas D3.1 table
        {"CH4", 120.0, 191400.0}, {"CH4", 150.0, 1040000.0}, {"CH4", 180.0, 3285200.0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.code << " T " << c.t);
        EXPECT_NEAR(relative_error(PVAP(s_, c.code, c.t), c.p), 0.0, 0.05);
    }
}

TEST_F(Chemicals, LiquidDensityWithin3Percent) {
    struct Case {
        const char* code;
        double t;    // K
        double rho;  // kg/m3
    };
    constexpr Case kCases[] = {
        // Chlorine, ammonia, fluorine, hydrogen chloride, ethylene oxide, methane
        // (files: Perry's DIPPR eq. 105) - VDI Heat Atlas D3.1 saturation tables
        {"CLX", 239.17, 1562.5}, {"CLX", 296.0, 1400.2}, {"CLX", 352.0, 1204.8},
        {"AMA", 239.75, 682.1},  {"AMA", 290.0, 614.8},  {"AMA", 330.0, 550.9},
        {"FXX", 85.04, 1501.8},  {"FXX", 112.0, 1286.9},
        {"HCL", 188.05, 1190.0}, {"HCL", 230.0, 1070.0}, {"HCL", 290.0, 845.0},
        {"ETO", 283.5, 889.0},   {"ETO", 320.0, 835.0},  {"ETO", 360.0, 760.0},
        {"CH4", 111.67, 422.36}, {"CH4", 140.0, 376.87}, {"CH4", 160.0, 336.31},
        // Hydrogen fluoride (Perry) - NRC AEGL table 4-1 (1.002 at 0 degC);
        // VDI Heat Atlas PPDS density equation
        {"HFX", 273.15, 1002.0}, {"HFX", 292.69, 953.7}, {"HFX", 345.0, 818.2},
        // Nitrogen tetroxide (VDI PPDS) - 1.44246 g/cm3 at 21 degC (Wikipedia,
        // dinitrogen tetroxide)
        {"NOX", 294.15, 1442.5},
        // Sulfur dioxide, hydrogen sulfide (Perry) - Lemmon and Span (2006)
        // equations of state, saturated-liquid ancillaries
        {"SO2", 263.13, 1461.3}, {"SO2", 293.15, 1383.4}, {"SO2", 333.15, 1261.8},
        {"H2S", 230.0, 918.4},   {"H2S", 273.15, 833.2},  {"H2S", 313.15, 735.5},
        // Phosgene (VDI PPDS) - NIOSH Pocket Guide 1.43 at 32 degF; NRC (1984)
        // specific gravity 1.392 at 19 degC
        {"PHG", 273.15, 1430.0}, {"PHG", 292.15, 1392.0},
        // Hydrogen cyanide (Perry) - VDI Heat Atlas PPDS density equation
        {"HCN", 273.15, 715.9},  {"HCN", 298.15, 679.3},  {"HCN", 333.15, 624.0},
        // Methyl isocyanate (Perry) - NIOSH Pocket Guide specific gravity 0.96 at
        // 68 degF (water 998.2 kg/m3)
        {"MIC", 293.15, 958.3},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.code << " T " << c.t);
        EXPECT_NEAR(relative_error(RHOLIQ(s_, c.code, c.t), c.rho), 0.0, 0.03);
    }
}

TEST_F(Chemicals, HeatOfVaporisationAtBoilingPointWithin5Percent) {
    struct Case {
        const char* code;
        double t;      // K
        double dh;     // J/mol
    };
    constexpr Case kCases[] = {
        // CRC Handbook 95th ed., enthalpy of vaporization at the normal boiling
        // point (files: Perry's Table 2-150, or VDI PPDS where noted in the table)
        {"CLX", 239.11, 20410.0}, {"AMA", 239.82, 23330.0}, {"FXX", 85.04, 6620.0},
        {"SO2", 263.1, 24940.0},  {"H2S", 213.6, 18670.0},  {"HCL", 188.15, 16150.0},
        {"ETO", 283.75, 25540.0}, {"CH4", 111.67, 8190.0},
        // Nitrogen tetroxide: the file takes this CRC value itself (the VDI PPDS
        // equation gives 13.5 % less); the row guards the transcription.
        {"NOX", 294.3, 38120.0},
        // Hydrogen cyanide (Perry) - VDI Heat Atlas PPDS equation at 298.81 K
        {"HCN", 298.81, 26983.0},
        // Not listed: HF (associating vapour; published values differ by 14 %),
        // phosgene and methyl isocyanate (no second published source found).
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.code << " T " << c.t);
        const double per_kg = c.dh / CHMMW(s_, c.code) * 1000.0;
        EXPECT_NEAR(relative_error(DHVAP(s_, c.code, c.t), per_kg), 0.0, 0.05);
    }
}

// HLIQ and HVAP have no jump anywhere, including where the correlations clamp
// at their limits (10 K beyond the outermost limits on both sides): no step of
// 0.25 K changes them by more than a heat capacity of 10 kJ/(kg K) would.
TEST_F(Chemicals, EnthalpiesAreContinuous) {
    constexpr double kStep = 0.25;          // K
    constexpr double kMaxSlope = 10000.0;   // J/(kg K)
    for (const auto& c : kChemicals) {
        SCOPED_TRACE(c.code);
        std::int32_t j7 = 0, j13 = 0;
        PROPLF(s_, c.code, 7, j7);
        PROPLF(s_, c.code, 13, j13);
        ASSERT_GT(j7, 0);
        ASSERT_GT(j13, 0);
        const double lo = std::min(s_.at(j7, 9), s_.at(j13, 9)) - 10.0;   // value 6: lower limit
        const double hi = std::max(s_.at(j7, 8), s_.at(j13, 8)) + 10.0;   // value 5: upper limit
        double h_prev = HLIQ(s_, c.code, lo), v_prev = HVAP(s_, c.code, lo);
        for (double t = lo + kStep; t <= hi; t += kStep) {
            const double h = HLIQ(s_, c.code, t), v = HVAP(s_, c.code, t);
            ASSERT_TRUE(std::isfinite(h) && std::isfinite(v)) << "T " << t;
            ASSERT_LE(std::fabs(h - h_prev), kMaxSlope * kStep) << "HLIQ jump at T " << t;
            ASSERT_LE(std::fabs(v - v_prev), kMaxSlope * kStep) << "HVAP jump at T " << t;
            h_prev = h;
            v_prev = v;
        }
    }
}

// The vapour-consistent enthalpies: above the boiling point HVAP rises like
// the ideal-gas enthalpy, not like the saturated vapour. The slope of HVAP at
// 300 K against the ideal-gas heat capacity at 300 K (Poling et al. 5th ed.
// appendix A, or the NIST-JANAF tables, as listed in the project data sheet).
// The fit is made to the enthalpy, not to its slope; 12 % covers the slopes.
TEST_F(Chemicals, VapourEnthalpyFollowsIdealGasAboveBoilingPoint) {
    struct Case {
        const char* code;
        double cp;  // J/(kg K) at 300 K
    };
    constexpr Case kCases[] = {
        {"CLX", 478.4}, {"AMA", 2098.3}, {"SO2", 660.1}, {"H2S", 1000.8}, {"HCL", 796.9},
        {"CH4", 2234.7}, {"FXX", 825.6}, {"PHG", 584.7}, {"HCN", 1329.4}, {"ETO", 1093.2},
        {"MIC", 1058.1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        const double slope = (HVAP(s_, c.code, 305.0) - HVAP(s_, c.code, 295.0)) / 10.0;
        EXPECT_NEAR(relative_error(slope, c.cp), 0.0, 0.12) << "slope " << slope;
    }
    // The reference state the ammonia model relies on: saturated liquid,
    // 0 J/kg at 273.15 K (as the built-in ammonia-water chart).
    EXPECT_NEAR(HLIQ(s_, "AMA", 273.15), 0.0, 1.0);
}

// The Freon-12/nitrogen pseudo-component condenses when the R12 share of its
// partial pressure reaches R12's vapour pressure: y PVAP = pS_R12, y = 0.32063
// (from 57.8 g/mol). References other than the fitted equation of state:
// R12 normal boiling point -29.79 degC (CRC Handbook, physical constants),
// vapour pressure 566.6 kPa at 20 degC and liquid density 1329 kg/m3 at 20 degC
// (ASHRAE Handbook Fundamentals, R12 saturation table, as usually quoted);
// ideal-gas Cp of the mixture at 300 K from R12's 72.4 J/(mol K) (NIST-JANAF
// CCl2F2) and N2's 29.12 J/(mol K): 743 J/(kg K).
TEST_F(Chemicals, FreonNitrogenMixtureFollowsFreon12) {
    constexpr double y = 0.32063;
    EXPECT_NEAR(relative_error(y * PVAP(s_, "FNM", 243.36), 101325.0), 0.0, 0.02);
    EXPECT_NEAR(relative_error(y * PVAP(s_, "FNM", 293.15), 566600.0), 0.0, 0.03);
    EXPECT_NEAR(TSAT(s_, "FNM", 101325.0 / y), 243.36, 1.0);
    EXPECT_NEAR(relative_error(RHOLIQ(s_, "FNM", 293.15), 1329.0), 0.0, 0.03);
    const double slope = (HVAP(s_, "FNM", 305.0) - HVAP(s_, "FNM", 295.0)) / 10.0;
    EXPECT_NEAR(relative_error(slope, 743.0), 0.0, 0.05) << "slope " << slope;
    // At the trials' conditions (286 K, all of the cloud's pressure at most
    // one atmosphere) nothing condenses: the dew point is far below.
    EXPECT_LT(TSAT(s_, "FNM", 101325.0), 225.0);
}

}  // namespace
