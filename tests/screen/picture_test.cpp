// The map on the terminal: a PNG read back and turned into cells that keep
// its colours where they were, inside the cells given.
#include "screen/picture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <unistd.h>
#include <filesystem>

namespace {

// A 160x100 picture: the left half yellow, the right half blue.
std::filesystem::path two_halves() {
    // One file per test and process: ctest runs the tests side by side.
    const auto path = std::filesystem::temp_directory_path() /
                      ("scrmgr_picture_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
                       "_" + std::to_string(::getpid()) + ".png");
    std::vector<unsigned char> rgb(160 * 100 * 3);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x) {
            unsigned char* p = &rgb[static_cast<std::size_t>((y * 160 + x) * 3)];
            if (x < 80) { p[0] = 255; p[1] = 255; p[2] = 85; } else { p[0] = 0; p[1] = 0; p[2] = 170; }
        }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 160;
    image.height = 100;
    image.format = PNG_FORMAT_RGB;
    EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr));
    return path;
}

// The two halves, written as a PNG and read back (the file removed again).
std::optional<scrmgr::Picture> two_halves_read(std::string& err) {
    const auto path = two_halves();
    auto p = scrmgr::load_png(path, err);
    std::filesystem::remove(path);
    return p;
}

TEST(Picture, CellsKeepColoursAndFitTheArea) {
    std::string err;
    const auto p = two_halves_read(err);
    ASSERT_TRUE(p) << err;
    EXPECT_EQ(p->width, 160);
    for (const bool ascii : {false, true}) {
        SCOPED_TRACE(ascii);
        const scrmgr::Cells c = scrmgr::to_cells(*p, 80, 17, 16, ascii);
        EXPECT_LE(c.cols, 80);
        EXPECT_LE(c.rows, 17);
        EXPECT_GE(c.cols, 20);
        ASSERT_EQ(c.cells.size(), static_cast<std::size_t>(c.cols * c.rows));
        // A cell well inside each half shows that half's colour (as foreground
        // or background, whichever the symbol uses): yellow is 3 or 11, blue 4 or 12.
        const auto has = [](const scrmgr::Cell& cell, int a, int b) {
            const int shown = cell.ch == ' ' ? cell.bg : cell.fg;
            return shown == a || shown == b || cell.bg == a || cell.bg == b;
        };
        const int mid = c.rows / 2;
        EXPECT_TRUE(has(c.cells[static_cast<std::size_t>(mid * c.cols + c.cols / 4)], 3, 11));
        EXPECT_TRUE(has(c.cells[static_cast<std::size_t>(mid * c.cols + 3 * c.cols / 4)], 4, 12));
        if (ascii) {
            for (const scrmgr::Cell& cell : c.cells) EXPECT_LT(cell.ch, 0x80u);
        }
    }
}

// The map's range rings and axes are one pixel wide on a 1280x960 screen;
// shrunk to 80 cells they must still show.
TEST(Picture, OnePixelLinesSurviveTheShrinking) {
    scrmgr::Picture p;
    p.width = 1280;
    p.height = 960;
    p.rgba.assign(static_cast<std::size_t>(p.width * p.height * 4), 0);
    for (std::size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
    for (int x = 0; x < p.width; ++x) {
        std::uint8_t* q = &p.rgba[static_cast<std::size_t>((481 * p.width + x) * 4)];
        q[2] = 170;  // blue, palette index 1 of the plot
    }
    const scrmgr::Cells c = scrmgr::to_cells(p, 80, 21, 16);
    int blue = 0;
    for (const scrmgr::Cell& cell : c.cells)
        if (cell.fg == 4 || cell.fg == 12 || cell.bg == 4 || cell.bg == 12) ++blue;
    EXPECT_GE(blue, c.cols / 2);  // most of one row of cells
}

TEST(Picture, PixelProtocolsGiveTheirSequences) {
    std::string err;
    const auto p = two_halves_read(err);
    ASSERT_TRUE(p) << err;
    const std::string six = scrmgr::to_pixels(*p, 40, 10, scrmgr::PixelProtocol::Sixel);
    ASSERT_GT(six.size(), 4u);
    EXPECT_EQ(six.substr(0, 2), "\x1bP");      // device control string ...
    EXPECT_EQ(six.substr(six.size() - 2), "\x1b\\");  // ... ended by ST
    const std::string kitty = scrmgr::to_pixels(*p, 40, 10, scrmgr::PixelProtocol::Kitty);
    EXPECT_EQ(kitty.substr(0, 3), "\x1b_G");
    EXPECT_EQ(scrmgr::to_pixels(*p, 40, 10, scrmgr::PixelProtocol::None), "");
}

TEST(Picture, MissingFileIsNamed) {
    std::string err;
    EXPECT_FALSE(scrmgr::load_png("/nonexistent/TSTDSPLT.PNG", err));
    EXPECT_NE(err.find("/nonexistent/TSTDSPLT.PNG"), std::string::npos);
}

}  // namespace
