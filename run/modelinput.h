// The model's input record built from the input deck: the one place where
// deck values (run-state and source record) become the model's named inputs.
#pragma once

#include "model/input.h"
#include "run/state.h"

namespace run {

// The model input of a deck that was read. `level_of_concern` is the level
// the case is contoured at: the deck's, or the chemical's default when the
// deck gives 0.0 (model::level_of_concern_default). The offsets and the
// model constants are the fixed ones (model::kCrosswindOffsets,
// model::model_constants of the chemical).
model::ModelInput model_input(const RunState& rs, const SourceRecord& src, double level_of_concern);

}  // namespace run
