// Target: the fixed-column and free-format field layer. The first byte picks
// the field width and implied decimals; the rest is the field text. A value
// read and written back with Ew.d must read back to the written precision.
#include <cmath>

#include "io/records.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int w = 1 + data[0] % 20;
    const int d = (data[0] / 20) % 10;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    io::parse_I(text);
    if (const auto v = io::parse_F(text, d)) {
        if (!std::isfinite(*v)) std::abort();
        const std::string e = io::fmt_E(*v, 14, 6);
        const auto back = io::parse_F(e, 6);
        if (e.find('*') == std::string::npos) {
            if (!back) std::abort();
            if (std::fabs(*back - *v) > 1e-5 * std::fabs(*v) + 1e-300) std::abort();
        }
        io::fmt_F(*v, w, d);
        io::free_real(*v);
        io::free_record({*v, "x", std::int32_t{w}});
    }
    io::TextIn dummy;
    dummy.name = "FIELDS";
    try {
        io::get_I(dummy, text, 1 + data[0] % 7, w);
    } catch (const io::FileError&) {
    }
    try {
        io::get_F(dummy, text, 1 + data[0] % 5, w, d);
    } catch (const io::FileError&) {
    }
    io::get_A(text, 1 + data[0] % 9, w);
    // Free format over the same text as a file.
    fuzz::enter_case_folder();
    fuzz::put("FREE.DAT", text);
    io::TextIn f;
    try {
        io::open_in(f, "FREE.DAT");
        for (int k = 0; k < 50; ++k) {
            if (k % 7 == 3) io::start_free_record(f);
            if (k % 2 == 0) io::next_int(f);
            else if (!io::try_next_real(f)) break;
        }
    } catch (const io::FileError&) {
    }
    return 0;
}
