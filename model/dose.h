// Dose accumulation at the ground receptors of the track grid.
#pragma once

#include <array>
#include <cstdint>

#include "model/grid.h"

namespace model {

// Fills column 7 and columns 25..40 of rows 2..N with doses (ppm s) from the
// grid in ppm, with the four dose options o1..o4 of the deck.
void accumulate_dose(const std::array<std::int32_t, 4>& options, TrackGrid& grid);

}  // namespace model
