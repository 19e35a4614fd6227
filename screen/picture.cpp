// The map on the terminal. See picture.h.
#include "screen/picture.h"

#include <chafa.h>
#include <png.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace scrmgr {

std::optional<Picture> load_png(const std::filesystem::path& path, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = path.string() + ": " + image.message;
        return std::nullopt;
    }
    // A bound on the size decoded: the renderer's screens are far smaller.
    constexpr png_uint_32 kMaxSide = 8192;
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
        png_image_free(&image);
        error = path.string() + ": picture size out of range";
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGBA;
    Picture p;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr)) {
        error = path.string() + ": " + image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    return p;
}

namespace {

ChafaCanvas* make_canvas(const Picture& p, int cols, int rows, ChafaCanvasMode mode, ChafaPixelMode pixels,
                         bool ascii = false) {
    // One thread: the canvases are small, and libchafa's worker threads
    // gave (rarely) a different choice of symbols for the same picture.
    chafa_set_n_threads(1);
    gint w = cols, h = rows;
    chafa_calc_canvas_geometry(p.width, p.height, &w, &h, 0.5f, FALSE, FALSE);
    ChafaCanvasConfig* cfg = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(cfg, std::max(1, w), std::max(1, h));
    chafa_canvas_config_set_canvas_mode(cfg, mode);
    chafa_canvas_config_set_pixel_mode(cfg, pixels);
    // Less search for the best symbol per cell than libchafa's default (0.5):
    // the map is line art in a few flat colours, and it is drawn again on
    // every resize.
    chafa_canvas_config_set_work_factor(cfg, 0.2f);
    if (pixels != CHAFA_PIXEL_MODE_SYMBOLS) {
        struct winsize ws {};
        int cw = 10, ch = 20;
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_xpixel > 0 && ws.ws_col > 0 && ws.ws_ypixel > 0) {
            cw = ws.ws_xpixel / ws.ws_col;
            ch = ws.ws_ypixel / ws.ws_row;
        }
        chafa_canvas_config_set_cell_geometry(cfg, cw, ch);
    } else {
        ChafaSymbolMap* map = chafa_symbol_map_new();
        chafa_symbol_map_add_by_tags(map, ascii ? CHAFA_SYMBOL_TAG_ASCII
                                                : static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
        chafa_canvas_config_set_symbol_map(cfg, map);
        chafa_symbol_map_unref(map);
    }
    ChafaCanvas* canvas = chafa_canvas_new(cfg);
    chafa_canvas_config_unref(cfg);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, p.rgba.data(), p.width, p.height,
                                 p.width * 4);
    return canvas;
}

// The map is line art: one-pixel rings and axes on black. Shrunk by
// averaging, as libchafa does, such lines fade into the background, so the
// picture is first shrunk by keeping the brightest pixel of each block, to
// about two pixels per cell each way (what half and quadrant blocks draw).
Picture keep_lines(const Picture& p, int cols, int rows) {
    const int kx = std::max(1, p.width / std::max(1, 2 * cols));
    const int ky = std::max(1, p.height / std::max(1, 2 * rows));
    if (kx == 1 && ky == 1) return p;
    Picture out;
    out.width = p.width / kx;
    out.height = p.height / ky;
    out.rgba.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const std::uint8_t* best = nullptr;
            int best_sum = -1;
            for (int j = 0; j < ky; ++j)
                for (int i = 0; i < kx; ++i) {
                    const std::uint8_t* q =
                        &p.rgba[(static_cast<std::size_t>(y * ky + j) * static_cast<std::size_t>(p.width) +
                                 static_cast<std::size_t>(x * kx + i)) * 4];
                    const int sum = q[0] + q[1] + q[2];
                    if (sum > best_sum) {
                        best_sum = sum;
                        best = q;
                    }
                }
            std::copy(best, best + 4, &out.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                                                 static_cast<std::size_t>(x)) * 4]);
        }
    return out;
}

}  // namespace

Cells to_cells(const Picture& p, int cols, int rows, int colours, bool ascii) {
    Cells out;
    if (p.width <= 0 || p.height <= 0 || cols <= 0 || rows <= 0) return out;
    const ChafaCanvasMode mode = colours >= 16 ? CHAFA_CANVAS_MODE_INDEXED_16
                                 : colours >= 8 ? CHAFA_CANVAS_MODE_INDEXED_8
                                                : CHAFA_CANVAS_MODE_FGBG;
    ChafaCanvas* canvas = make_canvas(keep_lines(p, cols, rows), cols, rows, mode, CHAFA_PIXEL_MODE_SYMBOLS, ascii);
    const ChafaCanvasConfig* cfg = chafa_canvas_peek_config(canvas);
    chafa_canvas_config_get_geometry(cfg, &out.cols, &out.rows);
    out.cells.resize(static_cast<std::size_t>(out.cols * out.rows));
    for (int y = 0; y < out.rows; ++y) {
        for (int x = 0; x < out.cols; ++x) {
            Cell& c = out.cells[static_cast<std::size_t>(y * out.cols + x)];
            c.ch = chafa_canvas_get_char_at(canvas, x, y);
            gint fg = 0, bg = 0;
            chafa_canvas_get_raw_colors_at(canvas, x, y, &fg, &bg);  // palette indices in the indexed modes
            const int n = colours >= 8 ? colours : 8;
            c.fg = (fg >= 0 && fg < n) ? fg : 7;
            c.bg = (bg >= 0 && bg < n) ? bg : 0;
        }
    }
    chafa_canvas_unref(canvas);
    return out;
}

PixelProtocol pixel_protocol() {
    const char* force = std::getenv("SCRMGR_PICTURE");
    if (force && std::strcmp(force, "sixel") == 0) return PixelProtocol::Sixel;
    if (force && std::strcmp(force, "kitty") == 0) return PixelProtocol::Kitty;
    if (force) return PixelProtocol::None;
    if (std::getenv("TMUX") || std::getenv("STY")) return PixelProtocol::None;
    const char* term = std::getenv("TERM");
    if (std::getenv("KITTY_WINDOW_ID") || (term && std::strstr(term, "kitty"))) return PixelProtocol::Kitty;
    if (term && (std::strncmp(term, "screen", 6) == 0 || std::strncmp(term, "tmux", 4) == 0)) return PixelProtocol::None;
    ChafaTermInfo* ti = chafa_term_db_detect(chafa_term_db_get_default(), environ);
    const bool sixel = ti && chafa_term_info_have_seq(ti, CHAFA_TERM_SEQ_BEGIN_SIXELS);
    if (ti) chafa_term_info_unref(ti);
    return sixel ? PixelProtocol::Sixel : PixelProtocol::None;
}

std::string to_pixels(const Picture& p, int cols, int rows, PixelProtocol proto) {
    if (proto == PixelProtocol::None) return {};
    ChafaCanvas* canvas = make_canvas(p, cols, rows, CHAFA_CANVAS_MODE_TRUECOLOR,
                                      proto == PixelProtocol::Kitty ? CHAFA_PIXEL_MODE_KITTY : CHAFA_PIXEL_MODE_SIXELS);
    // The terminal's own sequences, completed with libchafa's full set: a
    // protocol chosen by SCRMGR_PICTURE may be one the database does not
    // list for this terminal.
    ChafaTermInfo* ti = chafa_term_db_detect(chafa_term_db_get_default(), environ);
    ChafaTermInfo* all = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
    chafa_term_info_supplement(ti, all);
    chafa_term_info_unref(all);
    GString* gs = chafa_canvas_print(canvas, ti);
    std::string out(gs->str, gs->len);
    g_string_free(gs, TRUE);
    chafa_term_info_unref(ti);
    chafa_canvas_unref(canvas);
    return out;
}

}  // namespace scrmgr
