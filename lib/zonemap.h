// The threat-zone map drawn on a graphics adapter (write_zone_map saves it).
#pragma once

#include "dispmod/dispmod.h"
#include "plot/graphics.h"

namespace dispmod {

// Where the map lies on the screen: its viewport (pixels) and the world
// point at the viewport's centre, with the one scale of both axes.
struct ZoneMapFrame {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double cx = 0.0, cy = 0.0;  // m
    double px_per_m = 1.0;
    double bar_m = 0.0, bar_px = 0.0;  // the scale bar: distance stated, length drawn
};

// Draws the zones of `r` on `g` (in graphics mode). Requires r.ok() and at
// least one zone.
ZoneMapFrame draw_zone_map(const Result& r, plot::Graphics& g);

}  // namespace dispmod
