// STUB: placeholder until the CD.OUT reader and writer are built.
#include "run/results.h"
namespace run {
void write_cd_grid(const model::TrackGrid&) {}
void read_cd_grid(model::TrackGrid& grid, double level) { grid.level = level; }
}  // namespace run
