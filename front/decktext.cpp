// DISP.INP as text, through the field table.
#include "front/decktext.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "io/records.h"

namespace front {

std::size_t field(std::string_view name) {
    for (std::size_t i = 0; i < kFieldCount; ++i)
        if (kDeckFields[i].key == name) return i;
    throw std::logic_error("no deck field " + std::string(name));
}

namespace {

std::string trim(std::string_view s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

// The largest value of `digits` digits before and `d` after the point, as
// text ("99.99").
std::string nines(int digits, int d) {
    std::string s = digits > 0 ? std::string(static_cast<std::size_t>(digits), '9') : "0";
    if (d > 0) s += "." + std::string(static_cast<std::size_t>(d), '9');
    return s;
}

}  // namespace

std::optional<std::string> format_number(const DeckField& f, double v) {
    if (!std::isfinite(v)) return std::nullopt;
    if (v == 0.0) v = 0.0;  // no negative zero
    std::string s;
    if (f.format == dispmod::deck::Format::I) {
        if (v != std::trunc(v) || std::fabs(v) > 1e9) return std::nullopt;
        s = io::fmt_I(static_cast<std::int64_t>(v), f.width);
    } else if (f.format == dispmod::deck::Format::F) {
        s = io::fmt_F(v, f.width, f.decimals);
    } else if (f.format == dispmod::deck::Format::E) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*E", f.decimals, v);
        const std::string t(buf);
        if (t.size() - t.find('E') != 4) return std::nullopt;  // exponent of two digits only
        if (static_cast<int>(t.size()) > f.width) return std::nullopt;
        s = std::string(static_cast<std::size_t>(f.width) - t.size(), ' ') + t;
    } else {
        return std::nullopt;
    }
    if (s.find('*') != std::string::npos) return std::nullopt;
    // No significant digit lost: the text reads back as the very value.
    if (f.format != dispmod::deck::Format::I && std::strtod(trim(s).c_str(), nullptr) != v) return std::nullopt;
    return s;
}

std::optional<std::string> format_text(const DeckField& f, std::string_view s) {
    const std::string_view t = io::rtrim(s);
    if (static_cast<int>(t.size()) > f.width) return std::nullopt;
    for (char c : t)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return std::nullopt;
    return io::pad(t, static_cast<std::size_t>(f.width));
}

std::string field_capacity(const DeckField& f) {
    switch (f.format) {
    case dispmod::deck::Format::I:
        return "a whole number from " + (f.width > 1 ? "-" + nines(f.width - 1, 0) : std::string("0")) + " to " +
               nines(f.width, 0);
    case dispmod::deck::Format::F: {
        const int before = f.width - f.decimals - 1;
        const std::string dec = std::to_string(f.decimals) + (f.decimals == 1 ? " decimal" : " decimals");
        return "at most " + dec + ", from -" + nines(std::max(before - 1, 0), f.decimals) + " to " +
               nines(before, f.decimals);
    }
    case dispmod::deck::Format::E:
        return "at most " + std::to_string(f.decimals + 1) + " significant digits, magnitude below 1E+100";
    default:
        return "up to " + std::to_string(f.width) + " printable characters";
    }
}

std::string deck_text(const DeckValues& v) {
    std::array<std::string, kDeckRecords> lines;
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        const DeckField& f = kDeckFields[i];
        const auto s = f.format == dispmod::deck::Format::A ? format_text(f, v.text[i]) : format_number(f, v.num[i]);
        if (!s) throw std::invalid_argument("deck field " + std::string(f.key) + " does not fit its columns");
        std::string& l = lines[static_cast<std::size_t>(f.record - 1)];
        const std::size_t end = static_cast<std::size_t>(f.col - 1 + f.width);
        if (l.size() < end) l.resize(end, ' ');
        l.replace(static_cast<std::size_t>(f.col - 1), static_cast<std::size_t>(f.width), *s);
    }
    std::string out;
    for (const std::string& l : lines) {
        out += io::rtrim(l);
        out += "\r\n";
    }
    return out;
}

std::string deck_record(std::string_view text, int record) {
    std::size_t pos = 0;
    for (int r = 1; pos <= text.size(); ++r) {
        std::size_t nl = text.find('\n', pos);
        const bool last = nl == std::string_view::npos;
        if (last && pos == text.size()) break;
        std::string_view l = text.substr(pos, (last ? text.size() : nl) - pos);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        if (r == record) return std::string(l);
        if (last) break;
        pos = nl + 1;
    }
    return {};
}

DeckValues read_deck_text(std::string_view text, const std::string& name) {
    // The records, in order.
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view l = text.substr(pos, nl - pos);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        lines.emplace_back(l);
        pos = nl + 1;
    }
    DeckValues v;
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        const DeckField& f = kDeckFields[i];
        if (f.record > static_cast<int>(lines.size()))
            io::file_error(name, "record " + std::to_string(f.record) + " is missing (the file ends after record " +
                                     std::to_string(lines.size()) + " of 14)");
        const std::string& l = lines[static_cast<std::size_t>(f.record - 1)];
        const std::string col = io::get_A(l, f.col, f.width);
        if (f.format == dispmod::deck::Format::A) {
            v.text[i] = std::string(io::rtrim(col));
            continue;
        }
        const std::optional<double> x =
            f.format == dispmod::deck::Format::I ? (io::parse_I(col) ? std::optional<double>(*io::parse_I(col)) : std::nullopt)
                          : io::parse_F(col, f.decimals);
        if (!x)
            io::file_error(name, "record " + std::to_string(f.record) + ", columns " + std::to_string(f.col) + "-" +
                                     std::to_string(f.col + f.width - 1) + ": '" + io::printable(col) +
                                     "' is not a number");
        v.num[i] = *x;
    }
    return v;
}

}  // namespace front
