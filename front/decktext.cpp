// DISP.INP as text, through the field table.
#include "front/decktext.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "io/records.h"

namespace front {

// The index returned ties the table to the data: entry i of kDeckFields describes num[i] or
// text[i] of DeckValues. The search is linear and case-sensitive, and the first match wins.
std::size_t field(std::string_view name) {
    for (std::size_t i = 0; i < kFieldCount; ++i)
        if (kDeckFields[i].key == name) return i;
    // The callers pass fixed keys, so an unknown one is a programming mistake and not bad input:
    // it throws instead of returning an index past the arrays.
    throw std::logic_error("no deck field " + std::string(name));
}


std::string deck_text(const DeckValues& v) {
    std::array<std::string, kDeckRecords> lines;
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        const DeckField& f = kDeckFields[i];
        const auto s = f.format == dispmod::deck::Format::A ? format_text(f, v.text[i]) : format_number(f, v.num[i]);
        if (!s) throw std::invalid_argument("deck field " + std::string(f.key) + " does not fit its columns");
        std::string& l = lines[static_cast<std::size_t>(f.record - 1)];
        const std::size_t end = static_cast<std::size_t>(f.col - 1 + f.width);
        // Fields may leave gaps between them, so the line grows with blanks just far enough. A
        // field at column 6 of width 8 needs 13 characters and then replaces offsets 5 to 12.
        if (l.size() < end) l.resize(end, ' ');
        l.replace(static_cast<std::size_t>(f.col - 1), static_cast<std::size_t>(f.width), *s);
    }
    std::string out;
    for (const std::string& l : lines) {
        // A record with only blanks still gives a CR LF, which keeps the later records on their
        // own line numbers.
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
        // A line end that closes the text starts no further record, so a lookup past it gives the
        // empty string.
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
        // Checked before `lines` is indexed; lines beyond the last record of the table are split
        // off but not looked at.
        if (f.record > static_cast<int>(lines.size()))
            io::file_error(name, "record " + std::to_string(f.record) + " is missing (the file ends after record " +
                                     std::to_string(lines.size()) + " of 14)");
        const std::string& l = lines[static_cast<std::size_t>(f.record - 1)];
        const std::string col = io::get_A(l, f.col, f.width);
        if (f.format == dispmod::deck::Format::A) {
            // Trailing blanks go, as they are only column padding, while leading blanks stay part
            // of the value.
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
