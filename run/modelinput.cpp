// The model's input record from the deck: which deck field feeds which input.
#include "run/modelinput.h"

namespace run {

model::ModelInput model_input(const RunState& rs, const SourceRecord& src, double level_of_concern) {
    model::ModelInput in;
    in.chem_code = rs.chem_code;

    model::Source& s = in.source;
    s.release_mode = rs.release_mode;  // folded to 1/2 (run/dispmod.h fold_release_mode)
    s.amount = src.amount;
    s.release_temp = src.release_temp;
    s.liquid_fraction = src.liquid_fraction;
    s.initial_air = src.initial_air;
    s.initial_radius = src.initial_radius;
    s.heat_added = src.heat_added;
    s.pretravel_distance = src.pretravel_distance;
    s.pretravel_speed = src.pretravel_speed;

    model::Atmosphere& a = in.atmosphere;
    a.wind_speed = rs.wind_speed;             // record 6
    a.friction_velocity = rs.wind[1];         // record 6, wind record value 2
    a.air_temp = src.ta;                      // record 4
    a.relative_humidity = rs.weather[9];      // record 4, weather record value 10
    a.pressure = rs.ambient_pressure;         // record 6
    a.roughness = rs.terrain[0];              // record 8, terrain record value 1
    a.ground_temp = rs.terrain[1];            // record 8, terrain record value 2
    a.stability_crosswind = rs.surface[0];    // record 4
    a.stability_vertical = rs.surface[1];     // record 4
    a.averaging_time = rs.level[1];           // record 9, level record value 2

    in.switches.constants = model::model_constants(rs.chem_code);

    model::ContourChoice& c = in.contour;
    c.kind = rs.contour_kind;                 // record 14
    c.level_of_concern = level_of_concern;    // record 9, or the chemical's default
    c.dose_level = rs.dose_level;             // record 14
    c.dose_options = rs.dose_options;         // record 13
    return in;
}

}  // namespace run
