// Helpers of the props tests: a scratch case folder, and builders for the
// lines of a property file.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace props_test {

namespace fs = std::filesystem;

inline const fs::path kFixtures = fs::path(DM_TEST_FIXTURES) / "props";

// A fresh temporary folder made the current folder for the life of the
// object, with DISPMOD_DATA pointed at `data_dir` (by default an empty
// sub-folder, so that only files written here are found). The previous
// current folder and DISPMOD_DATA are restored afterwards.
class ScratchCase {
public:
    explicit ScratchCase(std::optional<fs::path> data_dir = std::nullopt) : scratch_("props_test"), dir_(scratch_.path()) {
        if (const char* env = std::getenv("DISPMOD_DATA")) old_env_ = env;
        fs::create_directory(dir_ / "nodata");
        setenv("DISPMOD_DATA", (data_dir ? *data_dir : dir_ / "nodata").c_str(), 1);
    }
    ~ScratchCase() {
        if (old_env_) setenv("DISPMOD_DATA", old_env_->c_str(), 1);
        else unsetenv("DISPMOD_DATA");
    }
    ScratchCase(const ScratchCase&) = delete;
    ScratchCase& operator=(const ScratchCase&) = delete;

    const fs::path& dir() const { return dir_; }

    // Writes `name` in the current folder with CR LF line ends.
    void write(const std::string& name, const std::vector<std::string>& lines) const {
        std::ofstream out(dir_ / name, std::ios::binary);
        for (const auto& l : lines) out << l << "\r\n";
    }
    // The three start-up files, minimal and valid.
    void write_config() const {
        write("UNITsi.DAT", {" 1", " 1 1 1 1 1 1"});
        std::vector<std::string> flags(12, " 0");
        write("UNITS.DAT", flags);
        write("crashflg.dat", {"0"});
    }

private:
    support::ScratchDir scratch_;  // the current folder while the object lives
    std::optional<std::string> old_env_;
    fs::path dir_;
};

// Header line (4I4).
inline std::string header(int code, int count, int lines = 1, int text = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%4d%4d%4d%4d", code, count, lines, text);
    return buf;
}

// Value lines, five 16-column fields per line.
inline std::vector<std::string> value_lines(const std::vector<double>& v) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < v.size(); i += 5) {
        std::string line;
        for (std::size_t k = i; k < v.size() && k < i + 5; ++k) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%16.7E", v[k]);
            line += buf;
        }
        out.push_back(line);
    }
    return out;
}

// A numeric block: header, `comments` as further header lines, the values.
inline std::vector<std::string> block(int code, const std::vector<double>& v,
                                      const std::vector<std::string>& comments = {}) {
    std::vector<std::string> out{header(code, static_cast<int>(v.size()), 1 + static_cast<int>(comments.size()))};
    out.insert(out.end(), comments.begin(), comments.end());
    for (auto& l : value_lines(v)) out.push_back(l);
    return out;
}

inline std::vector<std::string> text_block(int code, const std::vector<std::string>& lines) {
    std::vector<std::string> out{header(code, static_cast<int>(lines.size()), 1, 1)};
    out.insert(out.end(), lines.begin(), lines.end());
    return out;
}

inline std::vector<std::string> cat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace props_test
