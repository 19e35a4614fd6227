// The map on the terminal: a PNG picture turned into terminal cells with
// libchafa (Unicode block symbols with indexed colours), or into sixel or
// kitty graphics for terminals that show pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace scrmgr {

struct Picture {
    int width = 0, height = 0;       // pixels
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

// Reads a PNG file; nothing (and `error` says why) when it cannot be read.
std::optional<Picture> load_png(const std::filesystem::path& path, std::string& error);

struct Cell {
    std::uint32_t ch = ' ';  // Unicode code point
    int fg = 7, bg = 0;      // palette indices (0..colours-1)
};

struct Cells {
    int cols = 0, rows = 0;
    std::vector<Cell> cells;  // rows * cols, row by row
};

// The picture fitted into at most cols x rows cells (its shape kept, a cell
// taken as twice as high as wide), with `colours` palette entries (8 or 16;
// 2 or less gives symbols in the terminal's own colours); `ascii` keeps to
// ASCII symbols, for a terminal that is not UTF-8.
Cells to_cells(const Picture& p, int cols, int rows, int colours, bool ascii = false);

enum class PixelProtocol { None, Sixel, Kitty };

// Which pixel protocol the terminal offers: SCRMGR_PICTURE=symbols|sixel|kitty
// decides when set; otherwise kitty for kitty terminals, sixel where libchafa's
// terminal database knows it and no multiplexer (tmux, screen) sits between.
PixelProtocol pixel_protocol();

// The escape sequences that draw the picture in cols x rows cells with the
// given protocol (the caller puts the cursor at the top left first).
std::string to_pixels(const Picture& p, int cols, int rows, PixelProtocol proto);

}  // namespace scrmgr
