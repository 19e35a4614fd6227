// Input deck DISP.INP: fourteen fixed-column records describing the case.
//
// Each record is read with its own format, as the field table of
// lib/deckfields.h gives it (columns counted from 1; Fw.d with
// implied decimals when no point is typed; blanks read as zero; columns past
// the end of a short line read as blanks). A field that cannot be read, or a
// record that is missing, abandons the deck: the reader says which record on
// standard error, waits for one console line, and returns deck_status 1 with
// the values already read left in place.
#include "run/deck.h"

#include <iostream>
#include <string>

#include "io/records.h"
#include "lib/deckfields.h"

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

// One field of the current record `l`, read as the deck table describes it.
std::int32_t int_field(const io::TextIn& f, std::string_view l, dispmod::deck::Field id) {
    const dispmod::deck::FieldSpec& s = dispmod::deck::field_spec(id);
    return io::get_I(f, l, s.col, s.width);
}
double real_field(const io::TextIn& f, std::string_view l, dispmod::deck::Field id) {
    const dispmod::deck::FieldSpec& s = dispmod::deck::field_spec(id);
    return io::get_F(f, l, s.col, s.width, s.decimals);
}
std::string text_field(std::string_view l, dispmod::deck::Field id) {
    const dispmod::deck::FieldSpec& s = dispmod::deck::field_spec(id);
    return io::get_A(l, s.col, s.width);
}

void read_records(io::TextIn& f, RunState& rs, SourceRecord& src, props::PropertyStore& store) {
    using dispmod::deck::Field;
    // Records 1 and 2: title and chemical code.
    std::string l = next_record(f);
    rs.case_title = text_field(l, Field::CaseTitle);
    l = next_record(f);
    rs.chem_code = text_field(l, Field::ChemCode);
    rs.chem_name = io::pad(props::CHMNAM(store, rs.chem_code), 35);

    // Record 3: release mode, storage record values, release temperature.
    l = next_record(f);
    rs.release_mode = int_field(f, l, Field::ReleaseMode);
    src.release_mode = rs.release_mode;
    rs.storage[0] = real_field(f, l, Field::Storage1);
    rs.storage[1] = real_field(f, l, Field::Storage2);
    src.release_temp = real_field(f, l, Field::ReleaseTemp);
    rs.storage[3] = real_field(f, l, Field::Storage4);
    rs.storage[4] = real_field(f, l, Field::Storage5);
    rs.storage[5] = real_field(f, l, Field::Storage6);
    rs.storage[6] = real_field(f, l, Field::Storage7);
    rs.storage[7] = real_field(f, l, Field::Storage8);

    // Record 4: weather record, ambient temperature, wind direction, stability pair.
    l = next_record(f);
    rs.weather_int = int_field(f, l, Field::Weather1);
    rs.weather[0] = rs.weather_int;
    rs.weather[1] = real_field(f, l, Field::Weather2);
    rs.weather[2] = real_field(f, l, Field::Weather3);
    rs.weather[3] = real_field(f, l, Field::Weather4);
    rs.weather[4] = real_field(f, l, Field::Weather5);
    rs.weather[5] = real_field(f, l, Field::Weather6);
    src.ta = real_field(f, l, Field::AirTemp);
    rs.weather[7] = real_field(f, l, Field::Weather8);
    rs.weather[8] = real_field(f, l, Field::Weather9);
    rs.weather[9] = real_field(f, l, Field::RelativeHumidity);  // relative humidity, %
    rs.wind_direction_deg = real_field(f, l, Field::WindDirection);
    rs.weather[10] = rs.wind_direction_deg;
    rs.surface[0] = real_field(f, l, Field::StabilityCrosswind);
    rs.surface[1] = real_field(f, l, Field::StabilityVertical);

    // Record 5: four values not used further.
    l = next_record(f);
    rs.record5[0] = real_field(f, l, Field::Record5Value1);
    rs.record5[1] = real_field(f, l, Field::Record5Value2);
    rs.record5[2] = real_field(f, l, Field::Record5Value3);
    rs.record5[3] = real_field(f, l, Field::Record5Value4);

    // Record 6: wind speed at 10 m, friction velocity, ambient pressure.
    l = next_record(f);
    rs.wind_speed = real_field(f, l, Field::WindSpeed);
    rs.wind[0] = rs.wind_speed;
    rs.wind[1] = real_field(f, l, Field::FrictionVelocity);
    rs.ambient_pressure = real_field(f, l, Field::AmbientPressure);

    // Record 7: wind mode.
    l = next_record(f);
    rs.wind_mode = int_field(f, l, Field::WindMode);
    rs.record7_int = int_field(f, l, Field::Record7Value2);

    // Record 8: terrain record (roughness, ground temperature, unused).
    l = next_record(f);
    rs.terrain[0] = real_field(f, l, Field::Roughness);
    rs.terrain[1] = real_field(f, l, Field::GroundTemp);
    rs.terrain[2] = real_field(f, l, Field::Terrain3);

    // Record 9: concentration of concern, averaging time.
    l = next_record(f);
    rs.conc_level = real_field(f, l, Field::ConcLevel);
    rs.level[0] = rs.conc_level;
    rs.level[1] = real_field(f, l, Field::AveragingTime);

    // Record 10: cut-off clock time.
    l = next_record(f);
    rs.record10[0] = real_field(f, l, Field::Record10Value1);
    rs.record10[1] = real_field(f, l, Field::Record10Value2);
    rs.cutoff_time_h = real_field(f, l, Field::CutoffTime);
    rs.record10_int[0] = int_field(f, l, Field::Record10Int1);
    rs.record10_int[1] = int_field(f, l, Field::Record10Int2);

    // Record 11: release clock time.
    l = next_record(f);
    rs.release_time_h = real_field(f, l, Field::ReleaseTime);

    // Record 12: the source.
    l = next_record(f);
    src.amount = real_field(f, l, Field::Amount);
    src.liquid_fraction = real_field(f, l, Field::LiquidFraction);
    src.initial_air = real_field(f, l, Field::InitialAir);
    src.initial_radius = real_field(f, l, Field::InitialRadius);
    src.heat_added = real_field(f, l, Field::HeatAdded);
    src.pretravel_distance = real_field(f, l, Field::PretravelDistance);
    src.pretravel_speed = real_field(f, l, Field::PretravelSpeed);

    // Record 13: the four dose options.
    l = next_record(f);
    constexpr Field kOptions[4] = {Field::DoseOption1, Field::DoseOption2, Field::DoseOption3, Field::DoseOption4};
    for (int k = 0; k < 4; ++k) rs.dose_options[static_cast<std::size_t>(k)] = int_field(f, l, kOptions[k]);

    // Record 14: contour kind and dose of concern.
    l = next_record(f);
    rs.contour_kind = int_field(f, l, Field::ContourKind);
    rs.dose_level = real_field(f, l, Field::DoseLevel);
}

}  // namespace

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
}

}  // namespace run
