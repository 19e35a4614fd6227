// Laying the footprint on the ground: wind meander (WINDIR.DAT) and wind
// adjustment (steady wind).
#pragma once

#include <cstdint>

#include "model/grid.h"

namespace model {

// Stored wind angle (degrees, 270 - direction) at clock time `h` hours (24 h
// subtracted once when h is above 24), reading WINDIR.DAT from the current
// folder when the table is not loaded. A missing WINDIR.DAT, a short header, a
// bad field or a file without directions throws io::FileError naming the
// file and the record.
double wind_direction_lookup(WindTable& table, double h);

// Wind meander: plume_flag 0 puff, 1 plume; tr, tc release and cut-off clock
// times (hours); the cut-off is taken on the day after the release (tc + 24).
// Clears table.loaded so WINDIR.DAT is read once per call. A puff gets no
// edges: its edge arrays are set to 0.0 for the rows it fills.
void wind_meander(WindTable& table, std::int32_t plume_flag, const FootprintTable& fp, double tr,
                  double tc, FootprintArrays& out);

// The wind meander with a table that is already loaded (table.loaded == 1,
// at least one direction): reads no file.
void wind_meander_table(const WindTable& table, std::int32_t plume_flag, const FootprintTable& fp, double tr,
                        double tc, FootprintArrays& out);

// Wind adjustment for a steady wind from `wind_direction_deg`; sets
// out.truncation_flag.
void wind_adjust(const FootprintTable& fp, double tr, double tc, double wind_direction_deg,
                 FootprintArrays& out);

}  // namespace model
