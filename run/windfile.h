// The wind-direction file WINDIR.DAT of the case folder.
#pragma once

#include "model/grid.h"

namespace run {

// Reads WINDIR.DAT from the current folder (name matched case-blind) into
// `table`: 6 header lines; record 7 t0 (F10.5, clock hours, columns 1-10)
// and dt (F10.2, minutes, columns 11-20); then one direction per line
// (F10.5, degrees the wind comes from, columns 1-10), stored as the angle
// 270 - direction, up to 1500 lines or the end of the file. A missing file,
// a short header, a bad field or a file without directions throws
// io::FileError naming the file and the record. (model::WindTableReader.)
void read_wind_table(model::WindTable& table);

}  // namespace run
