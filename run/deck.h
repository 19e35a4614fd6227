// Input deck DISP.INP.
#pragma once

#include <cstdint>

#include "props/store.h"
#include "run/screen.h"
#include "run/state.h"

namespace run {

// Reads the fourteen records of DISP.INP (current folder) into the run-state
// and the source record, fills chem_name through CHMNAM and sets the fixed
// model parameters. deck_status 0 when all records were read, 1 otherwise
// (after one console line has been read as the pause). Missing DISP.INP:
// io::FileError.
void read_input_deck(Console& con, RunState& rs, SourceRecord& src, props::PropertyStore& store,
                     std::int32_t& deck_status);

}  // namespace run
