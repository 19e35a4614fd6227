// Support shared by every test program: a scratch current folder, reading a
// whole file, the named tolerances of the tests, and a number-aware
// comparison of two text files (used by the regression pins of the example
// cases).
//
// Header-only; a test includes it as "tests/support/support.h".
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace support {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Tolerances
//
// Relative tolerance of values the model computes in 32-bit REAL precision
// (about 7 significant digits; a few units in the last place are lost in a
// chain of operations).
inline constexpr double kRealTol = 1.0e-5;
// Relative tolerance of values computed in double precision throughout.
inline constexpr double kDoubleTol = 1.0e-12;
// Absolute floor under a relative tolerance, for values that should be 0.
inline constexpr double kZeroFloor = 1.0e-30;

// |a - b| <= rel * max(|a|, |b|), or <= floor when both are near 0.
inline bool near_rel(double a, double b, double rel, double floor = kZeroFloor) {
    const double scale = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) <= std::max(rel * scale, floor);
}

// ---------------------------------------------------------------------------
// Files

// The whole content of a file (binary; empty when it cannot be opened).
inline std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Writes `text` as the whole content of a file (binary).
inline void spit(const fs::path& p, std::string_view text) {
    std::ofstream f(p, std::ios::binary);
    f << text;
}

// Makes a fresh folder (under the system's temporary folder) the current
// folder for the life of the object; the folder and its content are removed
// and the previous current folder restored at the end.
class ScratchDir {
public:
    explicit ScratchDir(std::string_view prefix = "dm_test") {
        old_ = fs::current_path();
        std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
        if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("cannot create a scratch folder " + tmpl);
        dir_ = tmpl;
        fs::current_path(dir_);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::current_path(old_, ec);
        fs::remove_all(dir_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const fs::path& path() const { return dir_; }

private:
    fs::path old_, dir_;
};

// A test fixture whose every test runs in its own scratch current folder.
class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override { scratch_ = std::make_unique<ScratchDir>(); }
    void TearDown() override { scratch_.reset(); }
    const fs::path& dir() const { return scratch_->path(); }

private:
    std::unique_ptr<ScratchDir> scratch_;
};

// Copies every file of `from` (not its sub-folders, not *.md) into the
// current folder.
inline void copy_case_folder(const fs::path& from) {
    for (const auto& e : fs::directory_iterator(from))
        if (e.is_regular_file() && e.path().extension() != ".md")
            fs::copy_file(e.path(), e.path().filename(), fs::copy_options::overwrite_existing);
}

// ---------------------------------------------------------------------------
// Number-aware comparison of text files

namespace detail {

struct Token {
    bool number = false;
    std::string text;
};

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Splits a line into text and numeric tokens. A numeric token is an optional
// sign, digits with an optional decimal point, and an optional exponent
// (E or D, optional sign, digits).
inline std::vector<Token> tokens(std::string_view line) {
    std::vector<Token> out;
    std::size_t i = 0;
    auto push_text = [&](char c) {
        if (out.empty() || out.back().number) out.push_back({false, {}});
        out.back().text += c;
    };
    while (i < line.size()) {
        std::size_t j = i;
        if (line[j] == '-' || line[j] == '+') ++j;
        const std::size_t mant = j;
        while (j < line.size() && is_digit(line[j])) ++j;
        if (j < line.size() && line[j] == '.') ++j;
        while (j < line.size() && is_digit(line[j])) ++j;
        const std::string_view m = line.substr(mant, j - mant);
        const bool has_digit = m.find_first_of("0123456789") != std::string_view::npos;
        if (!has_digit) {
            push_text(line[i]);
            ++i;
            continue;
        }
        if (j < line.size() && (line[j] == 'E' || line[j] == 'e' || line[j] == 'D' || line[j] == 'd')) {
            std::size_t k = j + 1;
            if (k < line.size() && (line[k] == '-' || line[k] == '+')) ++k;
            if (k < line.size() && is_digit(line[k])) {
                while (k < line.size() && is_digit(line[k])) ++k;
                j = k;
            }
        }
        out.push_back({true, std::string(line.substr(i, j - i))});
        i = j;
    }
    return out;
}

// Value of a numeric token and one unit of its last printed digit.
inline void value_and_unit(const std::string& t, double& value, double& unit) {
    std::string s = t;
    for (char& c : s)
        if (c == 'D' || c == 'd') c = 'E';
    value = std::strtod(s.c_str(), nullptr);
    const std::size_t e = s.find_first_of("Ee");
    const std::string mant = s.substr(0, e);
    const int exponent = e == std::string::npos ? 0 : std::atoi(s.c_str() + e + 1);
    const std::size_t dot = mant.find('.');
    const int decimals = dot == std::string::npos ? 0 : static_cast<int>(mant.size() - dot - 1);
    unit = std::pow(10.0, exponent - decimals);
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t b = 0;
    while (b < text.size()) {
        std::size_t e = text.find('\n', b);
        if (e == std::string::npos) e = text.size();
        out.push_back(text.substr(b, e - b));
        b = e + 1;
    }
    return out;
}

}  // namespace detail

// Compares two texts line by line: the text between numbers must be the
// same byte for byte, every number must take the same columns (same token
// width, so a format change is caught), and its value may differ from the
// expected one by at most `units` units of the expected token's last printed
// digit. Returns "" when the texts agree, else the first difference (line
// number, both lines).
inline std::string compare_numeric_text(const std::string& expected, const std::string& actual,
                                        double units = 1.0) {
    const auto el = detail::lines(expected), al = detail::lines(actual);
    if (el.size() != al.size())
        return "line count " + std::to_string(al.size()) + ", expected " + std::to_string(el.size());
    for (std::size_t n = 0; n < el.size(); ++n) {
        const auto where = [&](const std::string& why) {
            return "line " + std::to_string(n + 1) + ": " + why + "\n  expected: " + el[n] + "\n  actual:   " + al[n];
        };
        if (el[n] == al[n]) continue;
        const auto et = detail::tokens(el[n]), at = detail::tokens(al[n]);
        if (et.size() != at.size()) return where("different layout");
        for (std::size_t k = 0; k < et.size(); ++k) {
            if (et[k].number != at[k].number) return where("different layout");
            if (!et[k].number) {
                if (et[k].text != at[k].text) return where("different text");
                continue;
            }
            if (et[k].text.size() != at[k].text.size()) return where("number '" + at[k].text + "' takes other columns");
            double ev = 0, eu = 0, av = 0, au = 0;
            detail::value_and_unit(et[k].text, ev, eu);
            detail::value_and_unit(at[k].text, av, au);
            if (std::fabs(ev - av) > units * eu * (1.0 + 1e-9))
                return where("number '" + at[k].text + "' differs from '" + et[k].text + "' beyond the printed precision");
        }
    }
    return {};
}

}  // namespace support
