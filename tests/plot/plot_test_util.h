// Helpers shared by the plot tests: a scratch current folder, environment
// settings restored on exit, and pixel look-ups.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "plot/graphics.h"
#include "tests/support/support.h"

namespace plot_test {

namespace fs = std::filesystem;

// Makes a fresh folder the current folder for the life of the object.
using ScratchDir = support::ScratchDir;

// Sets (or, with nullptr, unsets) an environment variable until destroyed.
struct EnvSetting {
    std::string name;
    bool had = false;
    std::string old;
    EnvSetting(const char* n, const char* value) : name(n) {
        if (const char* v = std::getenv(n)) {
            had = true;
            old = v;
        }
        if (value) setenv(n, value, 1);
        else unsetenv(n);
    }
    ~EnvSetting() {
        if (had) setenv(name.c_str(), old.c_str(), 1);
        else unsetenv(name.c_str());
    }
    EnvSetting(const EnvSetting&) = delete;
    EnvSetting& operator=(const EnvSetting&) = delete;
};

// Writes `text` to `name` in the current folder, each line ended with CR LF.
inline void write_file(const std::string& name, const std::string& text) {
    std::ofstream f(name, std::ios::binary);
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    f << out;
}

inline int pixel(const plot::Graphics& g, long x, long y) {
    if (x < 0 || y < 0 || x >= g.nx || y >= g.ny) return -1;
    return g.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.nx) + static_cast<std::size_t>(x)];
}

// True when a pixel of `color` lies within `r` pixels (square) of (x, y).
inline bool color_near(const plot::Graphics& g, long x, long y, int color, int r = 1) {
    for (long dy = -r; dy <= r; ++dy)
        for (long dx = -r; dx <= r; ++dx)
            if (pixel(g, x + dx, y + dy) == color) return true;
    return false;
}

}  // namespace plot_test
