// dm_glyph_cache_gen OUT.cpp: writes the built-in font table
// (plot/glyph_cache.h) of the font the adapter finds, for the build.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>

#include "plot/glyph_cache.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: dm_glyph_cache_gen OUT.cpp\n";
        return 2;
    }
    std::string source;
    try {
        source = plot::glyph_cache::glyph_cache_source();
    } catch (const std::exception& e) {
        std::cerr << "dm_glyph_cache_gen: " << e.what() << "\n";
        return 2;
    }
    const std::string tmp = std::string(argv[1]) + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out << source;
        if (!out.flush()) {
            std::cerr << "dm_glyph_cache_gen: " << tmp << ": write failed\n";
            return 2;
        }
    }
    if (std::rename(tmp.c_str(), argv[1]) != 0) {
        std::cerr << "dm_glyph_cache_gen: " << argv[1] << ": cannot be written\n";
        return 2;
    }
    return 0;
}
