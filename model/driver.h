// Dispersion driver: from the release and the weather to the track grid.
#pragma once

#include <cstdint>
#include <string>

#include "model/grid.h"
#include "run/state.h"
#include "thermo/cloudstate.h"

namespace model {

// The deck's level of concern, or the chemical's default CHMLOC(code) when
// the deck gives 0.0.
double level_of_concern_default(props::PropertyStore& store, const std::string& code, double level);

// Runs the whole dispersion for `release_mode` (1 puff, 2 plume, anything
// else leaves the grid as initialised): initialises the grid, obtains the
// ambient air density through CLUDCC, integrates, converts to ppm, applies
// the pre-travel shift (written back into `src`) and, when rs.contour_kind is
// not 0, accumulates the dose. ctx.ambient_pressure must equal
// rs.ambient_pressure.
void disperse(thermo::ThermoContext& ctx, const run::RunState& rs, run::SourceRecord& src,
              TrackGrid& grid, std::int32_t release_mode);

}  // namespace model
