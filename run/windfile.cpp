// The wind-direction file WINDIR.DAT.
#include "run/windfile.h"

#include <string>

#include "io/records.h"

namespace run {

namespace {

constexpr int kHeaderRecords = 6;  // header lines of WINDIR.DAT before t0, dt
const char* const kWindFile = "WINDIR.DAT";

}  // namespace

void read_wind_table(model::WindTable& table) {
    const auto path = io::find_case_file(kWindFile);
    if (!path) io::file_error(kWindFile, "file is missing");
    io::TextIn f;
    io::open_in(f, *path, kWindFile);
    for (int i = 0; i < kHeaderRecords; ++i) io::require_line(f);
    const std::string rec7 = io::require_line(f);
    table.t0 = io::get_F(f, rec7, 1, 10, 5);
    table.dt = io::get_F(f, rec7, 11, 10, 2);
    std::int32_t m = 0;
    std::string line;
    while (m < model::kWindValues && io::read_line(f, line)) {
        table.angle[static_cast<std::size_t>(m)] = 270.0 - io::get_F(f, line, 1, 10, 5);
        ++m;
    }
    if (m == 0) io::file_error(kWindFile, "no wind direction after record " + std::to_string(f.record));
    table.m = m;
}

}  // namespace run
