// One case through the model, as dispmod computes it: the case's values in
// the run-state the deck reader fills, the same checks, the dispersion, the
// contour run, the wind step and the plot's extents; then, when asked, the
// threat zones contoured from one more track grid followed down to the lowest
// zone level. Everything lives in locals of run_case: no file is read (the
// chemicals come from the data handle's cache), none is written.
#include <algorithm>
#include <cmath>

#include "dispmod/dispmod.h"
#include "io/records.h"
#include "lib/impl.h"
#include "model/contour.h"
#include "model/driver.h"
#include "model/wind.h"
#include "run/deck.h"
#include "run/dispmod.h"
#include "run/modelinput.h"
#include "thermo/cloudstate.h"

namespace dispmod {

namespace {

// The run-state and source record the deck reader would fill for this case.
void fill_state(const Case& c, props::PropertyStore& store, run::RunState& rs, run::SourceRecord& src) {
    rs.case_title = io::pad(c.title, 40);
    rs.chem_code = io::pad(c.chemical, 3);
    rs.chem_name = io::pad(props::CHMNAM(store, rs.chem_code), 35);
    rs.release_mode = static_cast<std::int32_t>(c.release);
    src.release_mode = rs.release_mode;
    src.release_temp = c.release_temperature_K;
    rs.storage.fill(0.0);
    rs.storage[2] = src.release_temp;

    rs.weather_int = c.weather_class;
    rs.weather.fill(0.0);
    rs.weather[0] = c.weather_class;
    src.ta = c.ambient_temperature_K;
    rs.weather[6] = src.ta;
    rs.weather[9] = c.relative_humidity_pct;
    rs.wind_direction_deg = c.wind_from_deg;
    rs.weather[10] = c.wind_from_deg;
    rs.surface = {c.stability_crosswind, c.stability_vertical};

    rs.wind_speed = c.wind_speed_m_s;
    rs.wind = {c.wind_speed_m_s, c.friction_velocity_m_s};
    rs.ambient_pressure = c.pressure_Pa;
    rs.wind_mode = c.wind == WindMode::Meander ? 1 : 0;
    rs.terrain = {c.roughness_m, c.ground_temperature_K, 0.0};
    rs.conc_level = c.level_ppm;
    rs.level = {c.level_ppm, c.averaging_time};
    rs.cutoff_time_h = c.cutoff_clock_h;
    rs.release_time_h = c.release_clock_h;

    src.amount = c.amount;
    src.liquid_fraction = c.liquid_fraction;
    src.initial_air = c.initial_air;
    src.initial_radius = c.initial_radius_m;
    src.heat_added = c.heat_added;
    src.pretravel_distance = c.pretravel_distance_m;
    src.pretravel_speed = c.pretravel_speed_m_s;

    rs.dose_options = c.dose_options;
    rs.contour_kind = static_cast<std::int32_t>(c.contour);
    rs.dose_level = c.dose_ppm_s;
}

bool has_chemical(const Data::Impl& d, const std::string& code) {
    return std::any_of(d.cache.begin(), d.cache.end(), [&](const props::ChemicalRecords& r) { return r.code == code; });
}

Footprint to_footprint(const model::FootprintTable& t, const model::FootprintArrays& fp,
                       const model::HazardSummary& s, bool is_puff) {
    Footprint f;
    f.table.count = t.count;
    f.table.level = t.level;
    f.table.distance_m = t.distance;
    f.table.half_width_m = t.half_width;
    f.table.time_s = t.time;
    Ground& g = f.ground;
    g.left_x = fp.left_x;
    g.left_y = fp.left_y;
    g.right_x = fp.right_x;
    g.right_y = fp.right_y;
    g.centre_x = fp.centre_x;
    g.centre_y = fp.centre_y;
    g.half_width = fp.half_width;
    g.row_time = fp.row_time;
    g.rows = fp.footprint_rows;
    g.truncated = fp.truncation_flag != 0.0;
    const std::int32_t n = fp.footprint_rows;
    if (is_puff) {
        g.extent_x_m = run::footprint_extent(1, n, fp.centre_x, fp.half_width);
        g.extent_y_m = run::footprint_extent(1, n, fp.centre_y, fp.half_width);
    } else {
        g.extent_x_m = std::max(run::footprint_extent(2, n, fp.left_x, fp.half_width),
                                run::footprint_extent(2, n, fp.right_x, fp.half_width));
        g.extent_y_m = std::max(run::footprint_extent(2, n, fp.left_y, fp.half_width),
                                run::footprint_extent(2, n, fp.right_y, fp.half_width));
    }
    f.summary.max_hazard_distance_m = s.max_hazard_distance;
    f.summary.max_hazard_width_m = s.max_hazard_width;
    f.summary.hazard_area_m2 = s.hazard_area;
    return f;
}

// Contour at `new_limit` (0.0: the case's own level), the wind step, the
// footprint. Throws io::FileError only through the model's own reads (none
// with a loaded wind table).
Footprint contour_pass(const run::RunState& rs, const model::ContourChoice& choice, const model::TrackGrid& grid,
                       const model::WindTable& wind, double new_limit) {
    model::FootprintTable puff, plume;
    model::HazardSummary summary;
    model::FootprintArrays fp;
    const model::ContourSetting setting = model::contour_setting(choice, {new_limit, model::ContourProfile::AsChosen});
    model::contour_run(setting, grid, rs.release_mode, puff, plume, summary);
    const bool is_puff = rs.release_mode == 1;
    const model::FootprintTable& table = is_puff ? puff : plume;
    if (rs.wind_mode == 1) {
        // The case's directions are in the table already: the meander's
        // reader has nothing to read.
        model::WindTable directions = wind;
        model::wind_meander(directions, [](model::WindTable&) {}, is_puff ? 0 : 1, table, rs.release_time_h,
                            rs.cutoff_time_h, fp);
    }
    else {
        model::wind_adjust(table, rs.release_time_h, rs.cutoff_time_h, rs.wind_direction_deg, fp);
    }
    return to_footprint(table, fp, summary, is_puff);
}

TrackGrid to_public(const model::TrackGrid& g) {
    TrackGrid t;
    t.n = g.n;
    t.level_ppm = g.level;
    t.values = g.g;
    return t;
}

}  // namespace

Result run_case(const Case& c, const Data& data, const Options& options) {
    Result r;
    const Data::Impl& d = data.impl();
    static constexpr const char* kDurations[] = {"10min", "30min", "60min", "4h", "8h"};
    if (options.zones &&
        std::find(std::begin(kDurations), std::end(kDurations), options.duration) == std::end(kDurations)) {
        r.error = Error{run::kDeckFailureStatus, "",
                        "threat zones: '" + options.duration + "' is not an AEGL duration (10min, 30min, 60min, 4h, 8h)"};
        return r;
    }
    try {
        // The chemical (by its code or its display name) and the ambient air
        // must both be in the data.
        std::string code = io::pad(c.chemical, 3);
        if (c.chemical.size() > 3) {
            if (const std::string by_name = chemical_code(c.chemical, data); !by_name.empty()) code = by_name;
        }
        for (const std::string& need : {code, std::string("CLX")}) {
            if (!has_chemical(d, need)) {
                r.error = Error{io::kFileErrorStatus, "", need + "PROP.DAT: file is missing"};
                return r;
            }
        }
        props::PropertyStore store = d.base;
        store.cache = &d.cache;
        run::RunState rs;
        run::SourceRecord src;
        Case named = c;
        named.chemical = code;
        fill_state(named, store, rs, src);

        run::DeckProblem problem = run::check_deck(rs);
        double conc_level = 0.0;
        if (problem.message.empty()) {
            conc_level = model::level_of_concern_default(store, rs.chem_code, rs.conc_level);
            problem = run::check_deck_values(rs, src, conc_level);
        }
        if (!problem.message.empty()) {
            r.error = Error{run::kDeckFailureStatus, problem.message, problem.detail};
            return r;
        }

        model::WindTable wind;
        if (rs.wind_mode == 1) {
            const std::size_t m = c.directions.from_deg.size();
            if (m == 0 || m > static_cast<std::size_t>(model::kWindValues)) {
                r.error = Error{io::kFileErrorStatus, "",
                                "WINDIR.DAT: the wind meander needs 1 to " + std::to_string(model::kWindValues) +
                                    " wind directions, the case gives " + std::to_string(m)};
                return r;
            }
            for (std::size_t k = 0; k < m; ++k) wind.angle[k] = 270.0 - c.directions.from_deg[k];
            wind.t0 = c.directions.start_h;
            wind.dt = c.directions.step_min;
            wind.m = static_cast<std::int32_t>(m);
            wind.loaded = 1;
        }

        model::ModelInput input = run::model_input(rs, src, conc_level);
        input.switches.passive_wind = options.passive_wind;
        input.switches.dense_vertical = options.dense_vertical;
        thermo::ThermoContext ctx{store, input.atmosphere.pressure, 0.0};
        model::TrackGrid grid;
        model::disperse(ctx, input, grid);
        r.chemical_name = std::string(io::rtrim(rs.chem_name));
        r.release = c.release;
        r.grid = to_public(grid);
        if (grid.n >= 1 && grid.n <= model::kRows) r.cloud_duration_s = grid.at(grid.n, 1);
        r.transition_row = static_cast<std::int32_t>(grid.at(1, 3));
        if (r.transition_row >= 2 && r.transition_row <= grid.n) r.transition_distance_m = grid.at(r.transition_row, 2);

        // The case's own contour, at the level dispmod plots.
        r.contour = contour_pass(rs, input.contour, grid, wind, 0.0);
        r.contour.level = ZoneLevel{"contour", r.contour.table.level, "", 0};
        if (r.contour.ground.truncated) r.warnings.push_back("footprint cut at the wind-change time");
        if (grid.n >= model::kRows) r.warnings.push_back("the cloud history filled all 100 rows of the track grid");

        if (options.zones) {
            const std::vector<ZoneLevel> levels = zone_levels(rs.chem_code, data, options);
            if (levels.empty()) {
                r.warnings.push_back("no threat-zone levels for " + std::string(io::rtrim(rs.chem_code)));
                return r;
            }
            // One grid followed down to the lowest level serves every zone
            // (the model runs once and the zones nest), unless each zone is
            // to have the grid of its own level (see Options::grid_per_zone).
            std::vector<ZoneLevel> sorted = levels;
            std::stable_sort(sorted.begin(), sorted.end(),
                             [](const ZoneLevel& a, const ZoneLevel& b) { return a.ppm < b.ppm; });
            model::ModelInput zi = input;
            zi.contour.kind = model::kConcentrationContour;
            zi.contour.dose_options = {1, 0, 0, 0};
            const bool own_grid_fits = input.contour.kind == model::kConcentrationContour &&
                                       input.contour.dose_options == zi.contour.dose_options;
            model::TrackGrid zone_grid;
            double grid_level = -1.0;
            for (const ZoneLevel& z : sorted) {
                const double want = options.grid_per_zone ? z.ppm : sorted.front().ppm;
                const model::TrackGrid* g = &zone_grid;
                if (own_grid_fits && input.contour.level_of_concern == want) {
                    g = &grid;
                } else if (grid_level != want) {
                    zi.contour.level_of_concern = want;
                    model::disperse(ctx, zi, zone_grid);
                    grid_level = want;
                }
                Footprint f = contour_pass(rs, zi.contour, *g, wind, z.ppm);
                f.level = z;
                r.zones.push_back(std::move(f));
            }
        }
    } catch (const io::FileError& e) {
        r.error = Error{io::kFileErrorStatus, "", e.what()};
    }
    return r;
}

}  // namespace dispmod
