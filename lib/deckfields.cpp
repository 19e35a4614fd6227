// Deck values as the fields' columns hold them. See deckfields.h.
#include "lib/deckfields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "io/records.h"

namespace dispmod::deck {

namespace {

// Strips spaces only, not tabs; a blank string gives an empty one.
std::string trim(std::string_view s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

// The largest value of `digits` digits before and `d` after the point, as
// text ("99.99").
std::string nines(int digits, int d) {
    // With no digits before the point a "0" stands there, so (0, 2) gives "0.99".
    std::string s = digits > 0 ? std::string(static_cast<std::size_t>(digits), '9') : "0";
    if (d > 0) s += "." + std::string(static_cast<std::size_t>(d), '9');
    return s;
}

}  // namespace

// Formats first, then refuses whatever did not survive: each branch builds the text in `s`, and
// the shared checks at the end catch overflow and lost digits, so a caller gets the exact value or
// nothing.
std::optional<std::string> format_number(const FieldSpec& f, double v) {
    if (!std::isfinite(v)) return std::nullopt;
    if (v == 0.0) v = 0.0;  // no negative zero
    std::string s;
    if (f.format == Format::I) {
        // The magnitude limit comes before the cast and keeps it within the 64-bit range. A number
        // too wide for the field is left to the '*' check below.
        if (v != std::trunc(v) || std::fabs(v) > 1e9) return std::nullopt;
        s = io::fmt_I(static_cast<std::int64_t>(v), f.width);
    } else if (f.format == Format::F) {
        s = io::fmt_F(v, f.width, f.decimals);
    } else if (f.format == Format::E) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*E", f.decimals, v);
        const std::string t(buf);
        // "E+05" is four characters from the E to the end; 1E+100 makes it five and is refused.
        if (t.size() - t.find('E') != 4) return std::nullopt;  // exponent of two digits only
        // Must precede the padding, where `f.width - t.size()` is unsigned and would wrap for a
        // longer text. For E15.5, "1.50000E+05" has 11 characters and gets 4 blanks in front.
        if (static_cast<int>(t.size()) > f.width) return std::nullopt;
        s = std::string(static_cast<std::size_t>(f.width) - t.size(), ' ') + t;
    } else {
        return std::nullopt;
    }
    // An asterisk in the text is taken as the mark of a number too wide for its field.
    if (s.find('*') != std::string::npos) return std::nullopt;
    // No significant digit lost: the text reads back as the very value.
    if (f.format != Format::I && std::strtod(trim(s).c_str(), nullptr) != v) return std::nullopt;
    return s;
}

// Trailing blanks do not count against the width, since padding would restore them. The unsigned
// casts make bytes above 0x7E, such as those of UTF-8 letters, fail the upper bound instead of
// turning negative.
std::optional<std::string> format_text(const FieldSpec& f, std::string_view s) {
    const std::string_view t = io::rtrim(s);
    if (static_cast<int>(t.size()) > f.width) return std::nullopt;
    for (char c : t)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return std::nullopt;
    return io::pad(t, static_cast<std::size_t>(f.width));
}

std::string field_capacity(const FieldSpec& f) {
    switch (f.format) {
    case Format::I:
        // The minus sign takes one column: width 2 gives -9 to 99, and width 1 has no room for a
        // sign, so 0 to 9.
        return "a whole number from " + (f.width > 1 ? "-" + nines(f.width - 1, 0) : std::string("0")) + " to " +
               nines(f.width, 0);
    case Format::F: {
        // One column goes to the point. F8.3 leaves 4 before it, hence -999.999 to 9999.999. F4.2
        // leaves 1, which the sign takes, hence -0.99 to 9.99; that lower end fits only as "-.99".
        const int before = f.width - f.decimals - 1;
        const std::string dec = std::to_string(f.decimals) + (f.decimals == 1 ? " decimal" : " decimals");
        return "at most " + dec + ", from -" + nines(std::max(before - 1, 0), f.decimals) + " to " +
               nines(before, f.decimals);
    }
    case Format::E:
        // The digit before the point adds one to the decimals, so E16.8 holds 9; the limit matches
        // the two-digit exponent that format_number accepts.
        return "at most " + std::to_string(f.decimals + 1) + " significant digits, magnitude below 1E+100";
    default:
        return "up to " + std::to_string(f.width) + " printable characters";
    }
}

std::vector<CaseValue> case_values(const Case& c) {
    return {
        {Field::ReleaseTemp, c.release_temperature_K},
        {Field::Weather1, static_cast<double>(c.weather_class)},
        {Field::AirTemp, c.ambient_temperature_K},
        {Field::RelativeHumidity, c.relative_humidity_pct},
        {Field::WindDirection, c.wind_from_deg},
        {Field::StabilityCrosswind, c.stability_crosswind},
        {Field::StabilityVertical, c.stability_vertical},
        {Field::WindSpeed, c.wind_speed_m_s},
        {Field::FrictionVelocity, c.friction_velocity_m_s},
        {Field::AmbientPressure, c.pressure_Pa},
        {Field::WindMode, static_cast<double>(static_cast<int>(c.wind))},
        {Field::Roughness, c.roughness_m},
        {Field::GroundTemp, c.ground_temperature_K},
        {Field::ConcLevel, c.level_ppm},
        {Field::AveragingTime, c.averaging_time},
        {Field::CutoffTime, c.cutoff_clock_h},
        {Field::ReleaseTime, c.release_clock_h},
        {Field::Amount, c.amount},
        {Field::LiquidFraction, c.liquid_fraction},
        {Field::InitialAir, c.initial_air},
        {Field::InitialRadius, c.initial_radius_m},
        {Field::HeatAdded, c.heat_added},
        {Field::PretravelDistance, c.pretravel_distance_m},
        {Field::PretravelSpeed, c.pretravel_speed_m_s},
        {Field::DoseOption1, static_cast<double>(c.dose_options[0])},
        {Field::DoseOption2, static_cast<double>(c.dose_options[1])},
        {Field::DoseOption3, static_cast<double>(c.dose_options[2])},
        {Field::DoseOption4, static_cast<double>(c.dose_options[3])},
        {Field::ContourKind, static_cast<double>(static_cast<int>(c.contour))},
        {Field::DoseLevel, c.dose_ppm_s},
    };
}

}  // namespace dispmod::deck
