// Input deck DISP.INP: fourteen fixed-column records describing the case.
//
// Each record is read with its own format (columns counted from 1; Fw.d with
// implied decimals when no point is typed; blanks read as zero; columns past
// the end of a short line read as blanks). A field that cannot be read, or a
// record that is missing, abandons the deck: the reader says which record on
// standard error, waits for one console line, and returns deck_status 1 with
// the values already read left in place.
#include "run/deck.h"

#include <iostream>
#include <string>

#include "io/records.h"

namespace run {

namespace {

constexpr const char* kDeckName = "DISP.INP";

// Raised inside the reader when a record is missing; a bad field raises
// io::FileError through the io getters.
struct MissingRecord {
    std::int32_t record;
};

// The next record of the deck; a missing one abandons the deck.
std::string next_record(io::TextIn& f) {
    std::string line;
    if (!io::read_line(f, line)) throw MissingRecord{f.record + 1};
    return line;
}

// Crosswind offsets, in units of the cloud radius or half-width.
constexpr std::array<double, kOffsets> kCrosswindOffsets = {
    0.1, 0.3, 0.6, 1.0, 1.5, 2.0, 2.5, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 5000.0};

void read_records(io::TextIn& f, RunState& rs, SourceRecord& src, props::PropertyStore& store) {
    // Records 1 and 2: title and chemical code.
    std::string l = next_record(f);
    rs.case_title = io::get_A(l, 4, 40);
    l = next_record(f);
    rs.chem_code = io::get_A(l, 4, 3);
    rs.chem_name = io::pad(props::CHMNAM(store, rs.chem_code), 35);

    // Record 3: release mode, storage record values, release temperature.
    l = next_record(f);
    rs.release_mode = io::get_I(f, l, 2, 1);
    src.release_mode = rs.release_mode;
    rs.storage[0] = io::get_E(f, l, 4, 15, 5);
    rs.storage[1] = io::get_F(f, l, 20, 7, 1);
    src.release_temp = io::get_F(f, l, 28, 5, 1);
    rs.storage[3] = io::get_F(f, l, 34, 10, 1);
    rs.storage[4] = io::get_F(f, l, 45, 7, 2);
    rs.storage[5] = io::get_F(f, l, 53, 8, 4);
    rs.storage[6] = io::get_F(f, l, 62, 8, 4);
    rs.storage[7] = io::get_F(f, l, 71, 10, 4);

    // Record 4: weather record, ambient temperature, wind direction, stability pair.
    l = next_record(f);
    rs.weather_int = io::get_I(f, l, 5, 1);
    rs.weather[0] = rs.weather_int;
    rs.weather[1] = io::get_F(f, l, 7, 5, 1);
    rs.weather[2] = io::get_F(f, l, 13, 6, 1);
    rs.weather[3] = io::get_F(f, l, 20, 4, 2);
    rs.weather[4] = io::get_F(f, l, 25, 5, 1);
    rs.weather[5] = io::get_F(f, l, 31, 5, 1);
    src.ta = io::get_F(f, l, 37, 5, 1);
    rs.weather[7] = io::get_F(f, l, 43, 5, 1);
    rs.weather[8] = io::get_F(f, l, 49, 5, 1);
    rs.weather[9] = io::get_F(f, l, 55, 5, 1);  // relative humidity, %
    rs.wind_direction_deg = io::get_F(f, l, 61, 5, 1);
    rs.weather[10] = rs.wind_direction_deg;
    rs.surface[0] = io::get_F(f, l, 67, 4, 2);
    rs.surface[1] = io::get_F(f, l, 72, 4, 2);

    // Record 5: four values not used further.
    l = next_record(f);
    rs.record5[0] = io::get_F(f, l, 6, 8, 3);
    rs.record5[1] = io::get_F(f, l, 15, 8, 3);
    rs.record5[2] = io::get_F(f, l, 24, 8, 3);
    rs.record5[3] = io::get_F(f, l, 33, 8, 3);

    // Record 6: wind speed at 10 m, friction velocity, ambient pressure.
    l = next_record(f);
    rs.wind_speed = io::get_F(f, l, 6, 8, 3);
    rs.wind[0] = rs.wind_speed;
    rs.wind[1] = io::get_F(f, l, 15, 8, 3);
    rs.ambient_pressure = io::get_F(f, l, 24, 8, 1);

    // Record 7: wind mode.
    l = next_record(f);
    rs.wind_mode = io::get_I(f, l, 6, 1);
    rs.record7_int = io::get_I(f, l, 11, 1);

    // Record 8: terrain record (roughness, ground temperature, unused).
    l = next_record(f);
    rs.terrain[0] = io::get_F(f, l, 6, 8, 5);
    rs.terrain[1] = io::get_F(f, l, 15, 5, 1);
    rs.terrain[2] = io::get_F(f, l, 21, 8, 5);

    // Record 9: concentration of concern, averaging time.
    l = next_record(f);
    rs.conc_level = io::get_F(f, l, 2, 9, 1);
    rs.level[0] = rs.conc_level;
    rs.level[1] = io::get_F(f, l, 12, 6, 1);

    // Record 10: cut-off clock time.
    l = next_record(f);
    rs.record10[0] = io::get_F(f, l, 6, 5, 1);
    rs.record10[1] = io::get_F(f, l, 12, 5, 1);
    rs.cutoff_time_h = io::get_F(f, l, 18, 5, 2);
    rs.record10_int[0] = io::get_I(f, l, 24, 2);
    rs.record10_int[1] = io::get_I(f, l, 27, 2);

    // Record 11: release clock time.
    l = next_record(f);
    rs.release_time_h = io::get_F(f, l, 6, 5, 2);

    // Record 12: the source.
    l = next_record(f);
    src.amount = io::get_E(f, l, 2, 16, 8);
    src.liquid_fraction = io::get_F(f, l, 19, 5, 3);
    src.initial_air = io::get_E(f, l, 25, 16, 8);
    src.initial_radius = io::get_F(f, l, 42, 9, 4);
    src.heat_added = io::get_E(f, l, 52, 16, 4);
    src.pretravel_distance = io::get_F(f, l, 69, 6, 1);
    src.pretravel_speed = io::get_F(f, l, 76, 5, 2);

    // Record 13: the four dose options.
    l = next_record(f);
    for (int k = 0; k < 4; ++k) rs.dose_options[static_cast<std::size_t>(k)] = io::get_I(f, l, 5 + 5 * k, 1);

    // Record 14: contour kind and dose of concern.
    l = next_record(f);
    rs.contour_kind = io::get_I(f, l, 5, 1);
    rs.dose_level = io::get_F(f, l, 10, 10, 3);
}

}  // namespace

void set_model_parameters(RunState& rs) {
    rs.offset_count = kOffsets;
    rs.offsets = kCrosswindOffsets;
    rs.constants = ModelConstants{};
    // Ammonia: only the density criterion ends the dense phase. The code is
    // compared exactly: "ama" is not ammonia.
    if (rs.chem_code == "AMA") {
        rs.constants.density_switch = 1;
        rs.constants.richardson_switch = 0;
    }
}

void read_input_deck(Console& con, RunState& rs, SourceRecord& src, props::PropertyStore& store,
                     std::int32_t& deck_status) {
    deck_status = 0;
    const auto path = io::find_case_file(kDeckName);
    if (!path) io::file_error(kDeckName, "file is missing (the input deck must be in the current folder)");
    io::TextIn f;
    io::open_in(f, *path, kDeckName);

    std::string failure;
    try {
        read_records(f, rs, src, store);
    } catch (const MissingRecord& m) {
        failure = std::string(kDeckName) + ": record " + std::to_string(m.record) +
                  " is missing (the file ends after record " + std::to_string(m.record - 1) + " of 14)";
    } catch (const io::FileError& e) {
        // A bad field (the message names the record and the columns). A
        // missing property file is not a deck failure: it stops the program.
        if (e.file() != kDeckName) throw;
        failure = e.what();
    }
    if (!failure.empty()) {
        std::cerr << "dispmod: " << failure << "; the input deck cannot be read, the case is not run.\n";
        std::cerr.flush();
        read_A(con, 1);  // the pause: the user presses Enter (no wait once input has ended)
        deck_status = 1;
        return;
    }

    // Copies into the weather and storage records.
    rs.weather[6] = src.ta;
    rs.storage[2] = src.release_temp;
    for (std::size_t k = 8; k < 12; ++k) rs.storage[k] = 0.0;
    set_model_parameters(rs);
}

}  // namespace run
