// Input deck DISP.INP.
#pragma once

#include <cstdint>

#include "props/store.h"
#include "run/screen.h"
#include "run/state.h"

namespace run {

// Reads the fourteen records of DISP.INP (current folder) into the run-state
// and the source record and fills chem_name through CHMNAM. deck_status 0
// when all records were read, 1 otherwise: a record that is missing or holds
// a field that cannot be read is named on standard error, one console line
// is read as the pause, and the values already read stay. Missing DISP.INP, or
// a missing or malformed property file for the deck's chemical: io::FileError.
void read_input_deck(Console& con, RunState& rs, SourceRecord& src, props::PropertyStore& store,
                     std::int32_t& deck_status);

}  // namespace run
