// Screen-manager command channel: framed command records on the console's
// output, fixed-format replies from its input. See screen.h.
#include "run/screen.h"

#include <istream>
#include <ostream>

#include "io/records.h"

namespace run {

void send(Console& con, std::string_view command) {
    // The leading blank is what free-format output puts before every record;
    // the screen manager ignores it.
    con.out << ' ' << kScreenPrefix << command << kScreenSuffix << "\r\n";
    con.out.flush();
}

std::string with_int(std::string_view text, std::int32_t v) { return std::string(text) + io::free_int(v); }

std::string with_real(std::string_view text, double v) { return std::string(text) + io::free_real(v); }

std::string field_text(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) c = '?';
    }
    return out;
}

void plain_line(Console& con, std::string_view text) {
    con.out << ' ' << text << "\r\n";
    con.out.flush();
}

Reply read_raw(Console& con) {
    Reply r;
    std::string line;
    // Once the input has ended it stays ended: no further read is tried, so
    // a caller that asks again gets the same answer at once.
    if (con.closed || !std::getline(con.in, line)) {
        con.closed = true;
        r.closed = true;
        r.ok = false;
        r.text = std::string(kConsoleClosed);
        return r;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    r.text = std::move(line);
    return r;
}

Reply read_A(Console& con, int width) {
    Reply r = read_raw(con);
    // Aw takes the first w characters; a shorter reply is padded with blanks.
    if (!r.closed) r.text = io::pad(r.text, static_cast<std::size_t>(width));
    return r;
}

Reply read_I2(Console& con) {
    Reply r = read_raw(con);
    if (r.closed) return r;
    const auto v = io::parse_I(io::pad(r.text, 2));
    r.ok = v.has_value();
    r.i = v.value_or(0);
    return r;
}

Reply read_F(Console& con, int w, int /*d*/) {
    Reply r = read_raw(con);
    if (r.closed) return r;
    // Digits typed without a point are a whole number: a user who types 90
    // minutes means 90, not the 0.90 that implied decimals would give.
    const auto v = io::parse_F(io::pad(r.text, static_cast<std::size_t>(w)), 0);
    r.ok = v.has_value();
    r.r = v.value_or(0.0);
    return r;
}

void init_screen(Console& con) {
    send(con, "LIBRARY,SCREENS.LBR");
    send(con, with_int("MODE,", kScreenMode));
    send(con, "USE,HSDISP.AID");
    send(con, "exit,ret=v");
}

}  // namespace run
