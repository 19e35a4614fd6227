// The adapter's own font as FreeType rendered it when the program was built.
//
// Rendering the glyphs of the label panel and the compass letters (hinting
// and rasterising some fifty glyphs) was a quarter of a whole dispmod run
// (about 1 ms of 4.4 ms). The build therefore renders every byte of the
// font at the sizes the plot uses, with the adapter's own code
// (glyph_cache_source, run by the build tool dm_glyph_cache_gen), into a
// table compiled into the program. At run time the table stands in for
// FreeType only for the very font file it was made from: the file's size
// and its first bytes (the table directory, which holds a checksum of every
// table) must match. Any other font file, a size not in the table, or a
// build that found no font renders with FreeType as before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plot::glyph_cache {

// One rendered glyph: the pen offsets and advance in pixels and the bitmap,
// `rows` rows of (width + 7) / 8 bytes from bits[offset], leftmost pixel in
// the high bit.
struct Glyph {
    std::int32_t left, top, advance, width, rows;
    std::uint32_t offset;
};

// One pixel size: its metrics and the glyphs of bytes 0..255 from
// glyphs[first_glyph] on.
struct Size {
    std::int32_t x_ppem, y_ppem, ascender, descender, advance;
    std::uint32_t first_glyph;
};

// The size the cell font takes for a cell of cell_w x cell_h pixels.
struct Cell {
    std::int32_t cell_w, cell_h, ppem;
};

struct Font {
    std::uint64_t file_size;
    const unsigned char* head;  // the file's first head_len bytes
    std::size_t head_len;
    const char* family;         // family name as the font gives it
    std::int32_t units_per_em, ascender, descender, max_advance;  // font units
    const Size* sizes;
    std::size_t n_sizes;
    const Cell* cells;
    std::size_t n_cells;
    const Glyph* glyphs;
    const unsigned char* bits;
};

inline constexpr int kGlyphsPerSize = 256;

// The table built into the program, or nullptr when the build had no font.
const Font* built_in();

// The C++ source of the table for the font the adapter finds now, rendered
// at the sizes of the plot in every mode (the build tool writes it). A
// source without a table when no font is found.
std::string glyph_cache_source();

}  // namespace plot::glyph_cache
