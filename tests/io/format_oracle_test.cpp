// The edit-descriptor writers against printf: for values spread over the
// whole double range, the rounding ties, the bounds of the fixed and exponent
// forms of free format, negative zero and the field overflows, Iw, Fw.d,
// Ew.d and the free real form give the text that the C library's printf
// conversions give (%d, %#.*f, %.*e, %#.*G) after the same field rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "io/records.h"

namespace {

// Longer text becomes w asterisks instead of losing digits: "-9999" fits width 5 but gives "****"
// at width 4.
std::string right(const std::string& s, int w) {
    if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// The writers as printf gives them.
std::string printf_F(double v, int w, int d) {
    if (!std::isfinite(v)) return std::string(static_cast<std::size_t>(w), '*');
    char buf[512];
    // The # flag keeps the point when d is 0: 1234.6 gives "1235.". The largest double needs 309
    // digits before the point, which still fits the buffer.
    std::snprintf(buf, sizeof buf, "%#.*f", d, v);
    std::string s(buf);
    // Dropping the leading zero gains one column, so 0.5 as F3.2 gives ".50". If that is not
    // enough, right fills the field with asterisks.
    if (static_cast<int>(s.size()) > w) {
        if (s.rfind("0.", 0) == 0) s.erase(0, 1);
        else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
    }
    return right(s, w);
}

std::string printf_E(double v, int w, int d) {
    if (!std::isfinite(v) || d < 1) return std::string(static_cast<std::size_t>(w), '*');
    std::string digits;
    int e = 0;
    // signbit also sees the minus of -0.0, which v < 0 would miss.
    const bool neg = std::signbit(v);
    if (v == 0.0) {
        // Zero keeps e at 0; the other branch would give it E+01.
        digits.assign(static_cast<std::size_t>(d), '0');
    } else {
        char buf[512];
        // One digit before the point and d - 1 after it make d significant digits. With d = 4,
        // 1234.56 prints as 1.235e+03, so digits is 1235 and e is 3 + 1, which gives 0.1235E+04.
        std::snprintf(buf, sizeof buf, "%.*e", d - 1, std::fabs(v));
        const std::string s(buf);
        const std::size_t epos = s.find('e');
        for (std::size_t i = 0; i < epos; ++i)
            if (s[i] != '.') digits += s[i];
        e = std::atoi(s.c_str() + epos + 1) + 1;
    }
    char ebuf[16];
    const int ae = std::abs(e);
    // A three-digit exponent takes the place of the letter E, so this part stays four characters
    // wide: e = 121 gives "+121".
    if (ae <= 99) std::snprintf(ebuf, sizeof ebuf, "E%c%02d", e < 0 ? '-' : '+', ae);
    else if (ae <= 999) std::snprintf(ebuf, sizeof ebuf, "%c%03d", e < 0 ? '-' : '+', ae);
    else return std::string(static_cast<std::size_t>(w), '*');
    std::string s = std::string(neg ? "-" : "") + "0." + digits + ebuf;
    if (static_cast<int>(s.size()) > w) s.erase(neg ? 1 : 0, 1);
    return right(s, w);
}

// Text shorter than 13 characters is right-justified in 13 columns; longer text still gets one
// blank, which keeps it apart from a value before it.
std::string printf_free_real(double v, int digits) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%#.*G", digits, v);
    std::string s(buf);
    s.insert(0, s.size() < 13 ? 13 - s.size() : 1, ' ');
    return s;
}

std::vector<double> sample_values() {
    std::vector<double> v = {0.0, -0.0, 1.0, -1.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 9.5, 99.5, 999999.5,
                             9999995.0, 0.00001, 0.0001, 0.00009999995, 0.000099999949, 9.9999995e-5, 123456.5,
                             1e-300, 4.9e-324, -2.2250738585072014e-308, 1.7976931348623157e308, 1e15, 1e16,
                             1e17, 1e21, 1e22, 1e99, 1e100, 1e101, 1e-99, 1e-100, 1e-101, 3.0, 101325.0, 293.2,
                             239.2, 0.82, 2.680940E+07, 17205.94, 0.009396926, -0.003420201};
    // Ties in the last kept digit for every precision up to 17.
    for (int p = 1; p <= 17; ++p) {
        // Up to p = 15 the half is exact; beyond that doubles lie too far apart to hold it and the
        // sum is a whole number.
        v.push_back(std::pow(10.0, p) + 0.5);
        v.push_back((std::pow(10.0, p) - 0.5) / std::pow(10.0, p));
    }
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> mant(-10.0, 10.0);
    // These exponents pass both ends of the double range, so the products can also be signed
    // zeros, subnormals and infinities.
    std::uniform_int_distribution<int> ex(-330, 310);
    for (int i = 0; i < 4000; ++i) v.push_back(mant(rng) * std::pow(10.0, ex(rng)));
    std::uniform_real_distribution<double> near(-1.0e7, 1.0e7);
    for (int i = 0; i < 2000; ++i) v.push_back(near(rng));
    // Short decimals that round at every place.
    for (int i = 0; i < 2000; ++i) v.push_back(static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000) / 1000.0);
    return v;
}

TEST(WritersAgainstPrintf, FreeRealFixedAndExponentForms) {
    const std::vector<double> values = sample_values();
    for (double x : values)
        for (int digits : {1, 2, 5, 6, 7, 9, 12, 17}) {
            ASSERT_EQ(io::free_real(x, digits), printf_free_real(x, digits)) << x << " digits " << digits;
        }
    // Non-finite values give padded INF or NAN text here, where the F and E fields give asterisks.
    for (double x : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(io::free_real(x), printf_free_real(x, 6));
}

TEST(WritersAgainstPrintf, FixedAndExponentFields) {
    const std::vector<double> values = sample_values();
    const int fw[][2] = {{5, 0}, {7, 0}, {8, 2}, {9, 4}, {10, 3}, {12, 5}, {4, 1}, {13, 6}, {16, 8}, {30, 17}};
    // E10.6 cannot hold any finite value: ".123456E+05", already without its zero, takes 11
    // columns, so that pair always overflows.
    const int ew[][2] = {{9, 4}, {11, 4}, {12, 5}, {16, 8}, {6, 1}, {15, 7}, {10, 6}, {24, 17}};
    for (double x : values) {
        for (const auto& f : fw) ASSERT_EQ(io::fmt_F(x, f[0], f[1]), printf_F(x, f[0], f[1])) << x << " F" << f[0] << "." << f[1];
        for (const auto& e : ew) ASSERT_EQ(io::fmt_E(x, e[0], e[1]), printf_E(x, e[0], e[1])) << x << " E" << e[0] << "." << e[1];
    }
    // -2147483648 fills width 11 exactly, and 99999 and 100000 lie on either side of what width 5
    // holds.
    for (std::int64_t i : {0LL, 1LL, -1LL, 2147483647LL, -2147483648LL, 99999LL, 100000LL, -9999LL})
        for (int w : {1, 4, 5, 6, 11}) EXPECT_EQ(io::fmt_I(i, w), right(std::to_string(i), w)) << i << " I" << w;
}

}  // namespace
