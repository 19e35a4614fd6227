// The case of a deck that was read: the run-state and source record the
// deck reader filled, as the library's named `dispmod::Case`. dispmod takes
// the model's steps on it (lib/engine.h); tests and the GIS export's checks
// run the library on it.
#pragma once

#include "dispmod/dispmod.h"
#include "io/records.h"
#include "model/grid.h"
#include "run/state.h"

namespace run {

// `wind` is the table of WINDIR.DAT when the deck asks for the meander
// (loaded), else ignored.
inline dispmod::Case case_from_state(const RunState& rs, const SourceRecord& src, const model::WindTable& wind = {}) {
    using namespace dispmod;
    Case c;
    c.title = std::string(io::rtrim(rs.case_title));
    c.chemical = rs.chem_code;
    // Deck modes 2, 4 and 6 are plumes (4 and 6 also read or write CD.OUT,
    // which the library leaves to dispmod); 1, 3 and 5 puffs.
    c.release = rs.release_mode % 2 == 0 ? Release::Plume : Release::Puff;
    c.amount = src.amount;
    c.release_temperature_K = src.release_temp;
    c.liquid_fraction = src.liquid_fraction;
    c.initial_air = src.initial_air;
    c.initial_radius_m = src.initial_radius;
    c.heat_added = src.heat_added;
    c.pretravel_distance_m = src.pretravel_distance;
    c.pretravel_speed_m_s = src.pretravel_speed;
    c.ambient_temperature_K = src.ta;
    c.relative_humidity_pct = rs.weather[9];
    c.pressure_Pa = rs.ambient_pressure;
    c.wind_speed_m_s = rs.wind_speed;
    c.friction_velocity_m_s = rs.wind[1];
    c.wind_from_deg = rs.wind_direction_deg;
    c.stability_crosswind = rs.surface[0];
    c.stability_vertical = rs.surface[1];
    c.roughness_m = rs.terrain[0];
    c.ground_temperature_K = rs.terrain[1];
    c.averaging_time = rs.level[1];
    c.level_ppm = rs.conc_level;
    // The deck's own value, kept as given also when it is neither 0 nor 1
    // (the model and the plot data file read it as it stands).
    c.contour = static_cast<Contour>(rs.contour_kind);
    c.dose_ppm_s = rs.dose_level;
    c.dose_options = rs.dose_options;
    c.release_clock_h = rs.release_time_h;
    c.cutoff_clock_h = rs.cutoff_time_h;
    c.weather_class = rs.weather_int;
    c.wind = rs.wind_mode == 1 ? WindMode::Meander : WindMode::Steady;
    if (c.wind == WindMode::Meander && wind.loaded == 1) {
        c.directions.start_h = wind.t0;
        c.directions.step_min = wind.dt;
        for (int k = 0; k < wind.m; ++k) c.directions.from_deg.push_back(270.0 - wind.angle[static_cast<std::size_t>(k)]);
    }
    return c;
}

}  // namespace run
