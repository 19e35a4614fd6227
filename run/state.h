// Shared records of a dispmod run: the run-state read from the input deck,
// the source record, and the dialogue state and limit record of the
// end-of-run dialogue. The model's own input record is built from the first
// two, read as a `dispmod::Case` (run/deck_case.h, lib/engine.h). The main
// program owns one of each and passes them by reference; no library code
// keeps a copy of its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/input.h"

namespace run {

// The source record (filled by the deck reader).
struct SourceRecord {
    std::int32_t release_mode = 0;  // 1 puff, 2 plume
    double amount = 0.0;            // kg (puff) or kg/s (plume)
    double release_temp = 0.0;      // K
    double liquid_fraction = 0.0;   // 0..1
    double initial_air = 0.0;       // kg or kg/s
    double ta = 0.0;                // ambient temperature, K
    double initial_radius = 0.0;    // m (radius of the puff, half-width of the plume)
    double heat_added = 0.0;        // J (W for a plume)
    double pretravel_distance = 0.0;  // m
    double pretravel_speed = 0.0;     // m/s
};

// Values read from DISP.INP. Record/value positions of the deck are kept in
// the raw arrays (index 0 = value 1); the named fields are the ones the rest
// of the system reads by role.
struct RunState {
    std::string case_title = std::string(40, ' ');  // CHARACTER*40
    std::string chem_code = "   ";                  // CHARACTER*3
    std::string chem_name = std::string(35, ' ');   // CHARACTER*35
    std::int32_t release_mode = 0;  // deck value 1..6, folded to 1/2 by main
    std::int32_t cd_grid_write = 0;
    std::int32_t deck_status = 0;
    std::int32_t wind_mode = 0;     // 1 wind meander, other wind adjustment
    std::int32_t contour_kind = 0;  // 0 concentration, 1 dose
    double conc_level = 0.0;        // ppm
    double dose_level = 0.0;        // ppm-s
    double release_time_h = 0.0;    // clock hours
    double cutoff_time_h = 0.0;     // clock hours
    double wind_direction_deg = 0.0;  // degrees, the direction the wind comes from
    double wind_speed = 0.0;          // m/s at 10 m
    double ambient_pressure = 0.0;    // Pa

    std::array<double, 12> storage{};  // record 3 values 1-8, then 4 zeros
    std::int32_t weather_int = 0;      // record 4, weather record value 1
    std::array<double, 11> weather{};  // weather record values 1..11 (value 1 as REAL copy; 7 = TA, 10 = RH %, 11 = wind dir)
    std::array<double, 2> surface{};   // stability pair s1 (crosswind), s2 (vertical)
    std::array<double, 4> record5{};   // not used further
    std::array<double, 2> wind{};      // wind record: value 1 = wind speed, value 2 = friction velocity u*
    std::int32_t record7_int = 0;      // not used further
    std::array<double, 3> terrain{};   // z0 (m), ground temperature Tg (K), unused
    std::array<double, 2> level{};     // level record: value 1 = conc_level, value 2 = averaging time
    std::array<double, 2> record10{};  // not used further
    std::array<std::int32_t, 2> record10_int{};  // not used further
    std::array<std::int32_t, 4> dose_options{};  // o1..o4
};

// Dialogue state, shared by the main program, the dialogue, the case storage
// and the rerun batch writer.
struct DialogueState {
    bool repeat_requested = false;
    std::int32_t save_requested = 0;
    bool limit_changed = false;
    bool time_changed = false;
    bool wind_toggled = false;
    std::string rerun_answer = "N";  // CHARACTER*1
    std::string data_file_name = std::string(12, ' ');  // CHARACTER*12
    std::string plot_file_name = std::string(12, ' ');  // CHARACTER*12
    bool replace_confirmed = false;
    // Kept between calls of the dialogue.
    std::int32_t dose_choice_offered = 0;
    std::string windstat = "   ";       // "ON " or "OFF"
    std::int32_t last_main_choice = 0;  // last choice of the end-of-run menu
    std::int32_t last_options_choice = 0;  // last choice of the run-options menu
};

// Limit record, filled by the main program before each dialogue call.
struct LimitRecord {
    double conc_limit = 0.0;   // ppm
    double dose_limit = 0.0;   // ppm-s
    std::int32_t limit_kind = 0;  // 0 concentration, 1 dose
    double new_limit = 0.0;    // 0.0 until the user enters one
    // The profile the user chose in the contour-limit window (the case's
    // own until then).
    model::ContourProfile profile = model::ContourProfile::AsChosen;
    double cloud_minutes = 0.0;
    double shift_minutes = 0.0;
};

}  // namespace run
