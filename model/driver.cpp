// Dispersion driver: prepares the track grid, obtains the ambient air density,
// runs the puff or the plume integrator, converts to ppm, applies the
// pre-travel of the source and, for dose contours, accumulates the dose.
#include "model/driver.h"

#include "model/dose.h"
#include "model/plume.h"
#include "model/puff.h"
#include "props/store.h"

namespace model {

double level_of_concern_default(props::PropertyStore& store, const std::string& code, double level) {
    if (level != 0.0) return level;
    return props::CHMLOC(store, code);
}

namespace {

// Column 1 of every row -2.0; row 1 of columns 2..40 -2.0; everything else 0.0.
void initialise_grid(TrackGrid& g) {
    for (int i = 1; i <= kRows; ++i) g.at(i, 1) = -2.0;
    for (int j = 2; j <= kCols; ++j) {
        g.at(1, j) = -2.0;
        for (int i = 2; i <= kRows; ++i) g.at(i, j) = 0.0;
    }
    g.row_temp.fill(0.0);
}

// The working block from the run-state (deck value -> role).
DispersionInputs working_block(const run::RunState& rs, const run::SourceRecord& src) {
    DispersionInputs in;
    in.code = rs.chem_code;
    in.level = rs.conc_level;        // level of concern, ppm
    in.u = rs.wind_speed;            // wind speed at 10 m
    in.ustar = rs.wind[1];           // wind record value 2: friction velocity
    in.z0 = rs.terrain[0];           // terrain record value 1: roughness length
    in.tg = rs.terrain[1];           // terrain record value 2: ground temperature
    in.ta = src.ta;                  // ambient temperature
    in.rh = rs.weather[9];           // weather record value 10: relative humidity, %
    in.pressure = rs.ambient_pressure;
    in.avg_time = rs.level[1];       // level record value 2: averaging time of sigma-y
    in.s1 = rs.surface[0];           // surface record values 1, 2: stability pair
    in.s2 = rs.surface[1];
    in.c = rs.constants;
    return in;
}

}  // namespace

void disperse(thermo::ThermoContext& ctx, const run::RunState& rs, run::SourceRecord& src,
              TrackGrid& g, std::int32_t release_mode) {
    ctx.ambient_pressure = rs.ambient_pressure;

    // 1-2. Grid and working block.
    initialise_grid(g);
    DispersionInputs in = working_block(rs, src);
    g.level = in.level;

    // 3. Ambient air density, once per run.
    in.rho_a = ambient_air_density(ctx, rs.chem_code, in.ta, in.rh);

    // 4. Crosswind offsets into row 1 (concentration and dose profiles).
    for (int k = 0; k < run::kOffsets; ++k) {
        g.at(1, 9 + k) = rs.offsets[static_cast<std::size_t>(k)];
        g.at(1, 25 + k) = rs.offsets[static_cast<std::size_t>(k)];
    }

    if (release_mode != 1 && release_mode != 2) return;  // no dispersion calculation

    // 5-7. Integrate. A level of concern of 0.0 means the chemical's default,
    // for the plume and for the puff alike (the puff would otherwise run with
    // a zero threshold, whose passive phase never ends and whose contour lies
    // at infinity).
    in.mw = props::CHMMW(ctx.props, in.code);
    in.level = level_of_concern_default(ctx.props, in.code, rs.conc_level);
    g.level = in.level;
    g.at(1, 1) = -1.0;
    if (release_mode == 1) {
        g.at(1, 4) = 1.0;
        puff_integrate(ctx, in, src, g);  // converts to ppm as its last act
    } else {
        g.at(1, 4) = 2.0;
        plume_integrate(ctx, in, src, g);
        convert_to_ppm(g, in.mw, in.pressure, in.code);
    }

    // 8. Pre-travel shift; the values used are written back.
    double x = src.pretravel_distance;
    double s = src.pretravel_speed;
    bool shift = false;
    if (release_mode == 1) {
        if (x != 0.0) {
            if (s == 0.0) s = rs.wind_speed;
            shift = true;
        }
    } else if (s > 0.0) {
        if (x == 0.0) x = g.at(2, 1) * s;
        shift = true;
    }
    if (shift) {
        for (int i = 2; i <= g.n; ++i) {
            g.at(i, 1) += x / s;
            g.at(i, 2) += x;
        }
    }
    src.pretravel_distance = x;
    src.pretravel_speed = s;

    // 9. Dose contours.
    if (rs.contour_kind != 0) accumulate_dose(rs.dose_options, g);
}

}  // namespace model
