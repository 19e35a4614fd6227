// PNG encoder: pictures decoded by libpng give back every pixel (widths odd
// and even, runs at the lengths where the back-reference codes change, noise
// that is all literals); the run form of Adler-32 agrees with zlib's.
#include "plot/png_encoder.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "plot/graphics.h"

namespace {

using plot::kPalette;

// Decodes `bytes` with libpng into RGB; false when libpng refuses them.
bool decode(const std::vector<std::uint8_t>& bytes, int& w, int& h, std::vector<std::uint8_t>& rgb) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    image.format = PNG_FORMAT_RGB;
    rgb.assign(PNG_IMAGE_SIZE(image), 0);
    w = static_cast<int>(image.width);
    h = static_cast<int>(image.height);
    return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

void expect_round_trip(const std::vector<std::uint8_t>& px, int w, int h) {
    const std::vector<std::uint8_t> png = plot::encode_palette_png(px.data(), w, h, kPalette);
    int dw = 0, dh = 0;
    std::vector<std::uint8_t> rgb;
    ASSERT_TRUE(decode(png, dw, dh, rgb));
    ASSERT_EQ(dw, w);
    ASSERT_EQ(dh, h);
    for (std::size_t i = 0; i < px.size(); ++i) {
        const auto& c = kPalette[px[i] & 15];
        ASSERT_TRUE(rgb[3 * i] == c[0] && rgb[3 * i + 1] == c[1] && rgb[3 * i + 2] == c[2])
            << "pixel " << i % static_cast<std::size_t>(w) << "," << i / static_cast<std::size_t>(w);
    }
}

TEST(PngEncoder, RunsAtEveryCodeBoundaryAndAcrossRowsComeBack) {
    // Run lengths in bytes of packed data (two pixels a byte): around the
    // shortest back-reference (3), the code changes (10/11, 257/258) and the
    // longest one (258) and its multiples.
    const int runs[] = {1, 2, 3, 4, 5, 10, 11, 12, 257, 258, 259, 260, 261, 516, 517, 518, 1000, 5000};
    for (int width : {1, 2, 3, 31, 32, 33, 63, 640, 641, 1280}) {
        SCOPED_TRACE(width);
        const int height = 7;
        std::vector<std::uint8_t> px(static_cast<std::size_t>(width * height));
        std::size_t at = 0;
        int colour = 0;
        for (int k = 0; at < px.size(); ++k) {
            const std::size_t len = 2 * static_cast<std::size_t>(runs[k % std::size(runs)]);
            for (std::size_t i = 0; i < len && at < px.size(); ++i) px[at++] = static_cast<std::uint8_t>(colour);
            colour = (colour + 5) % 16;
        }
        expect_round_trip(px, width, height);
    }
}

TEST(PngEncoder, NoiseAllOneColourAndHighBitsComeBack) {
    std::mt19937 rng(16);
    std::vector<std::uint8_t> noise(1280 * 40);
    for (auto& p : noise) p = static_cast<std::uint8_t>(rng() % 16);
    expect_round_trip(noise, 1280, 40);
    expect_round_trip(std::vector<std::uint8_t>(1280 * 960, 0), 1280, 960);  // one run over the whole picture
    expect_round_trip(std::vector<std::uint8_t>(640 * 3, 14), 640, 3);
    // Only the low four bits are a palette index.
    std::vector<std::uint8_t> high(64 * 2);
    for (std::size_t i = 0; i < high.size(); ++i) high[i] = static_cast<std::uint8_t>(0xF0 | (i % 16));
    expect_round_trip(high, 64, 2);
}

TEST(PngEncoder, EmptyPictureGivesNoStream) {
    const std::uint8_t px = 0;
    EXPECT_TRUE(plot::encode_palette_png(&px, 0, 1, kPalette).empty());
    EXPECT_TRUE(plot::encode_palette_png(&px, 1, 0, kPalette).empty());
}

TEST(PngEncoder, RunFormOfAdlerAgreesWithZlib) {
    const std::uint64_t lengths[] = {0, 1, 2, 5551, 5552, 5553, 65520, 65521, 65522, 1000000, (1U << 24) + 3};
    for (std::uint8_t v : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{0x7F}, std::uint8_t{0xFF}}) {
        for (std::uint64_t n : lengths) {
            SCOPED_TRACE(testing::Message() << "v=" << int{v} << " n=" << n);
            const std::vector<std::uint8_t> buf(static_cast<std::size_t>(n), v);
            // From the start value and from a value part-way through a stream.
            for (std::uint32_t start : {1U, 0x12345678U % 65521U | (40000U << 16)}) {
                // (zlib gives its start value for a null buffer, so no run at all is the start itself)
                const uLong want = n == 0 ? start : adler32(start, buf.data(), static_cast<uInt>(buf.size()));
                EXPECT_EQ(plot::adler32_run(start, v, n), static_cast<std::uint32_t>(want));
            }
        }
    }
}

}  // namespace
