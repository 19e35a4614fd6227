// Shared set-up of the libFuzzer targets: each target works in its own
// scratch case folder (made once per process, the current folder from then
// on), writes the fuzzer's input there under the file names the reader
// expects, and calls the reader in process. Findings are what the sanitizers
// and libFuzzer report (crash, leak, hang, undefined behaviour) and the
// target's own abort() on a broken promise (such as NaN in a result file).
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "io/wholefile.h"

namespace fuzz {

namespace fs = std::filesystem;

// Separator between the parts of an input that fills several files (or a
// file and the console replies): a line holding only "--".
inline constexpr std::string_view kPartSeparator = "\n--\n";

// Makes and enters the scratch case folder, once per process; points
// DISPMOD_DATA at the shipped data unless it is set.
inline void enter_case_folder() {
    static bool done = false;
    if (done) return;
    done = true;
    std::string tmpl = (fs::temp_directory_path() / "dmfuzz-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    fs::current_path(tmpl);
    if (std::getenv("DISPMOD_DATA") == nullptr) ::setenv("DISPMOD_DATA", DM_FUZZ_DATA, 1);
    io::ignore_file_size_signal();
}

inline void put(const std::string& name, std::string_view bytes) {
    std::ofstream(name, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Copies a shipped data file into the case folder.
inline void copy_data(const std::string& name) {
    fs::copy_file(fs::path(DM_FUZZ_DATA) / name, name, fs::copy_options::overwrite_existing);
}

// Removes every entry of the case folder.
inline void clear_case_folder() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(".", ec)) fs::remove_all(e.path(), ec);
}

// The parts of an input, split at kPartSeparator; at least `n` (missing
// parts empty).
inline std::vector<std::string_view> parts(const std::uint8_t* data, std::size_t size, std::size_t n) {
    std::string_view s(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> out;
    for (;;) {
        const std::size_t k = s.find(kPartSeparator);
        if (k == std::string_view::npos || out.size() + 1 >= n) {
            out.push_back(s);
            break;
        }
        out.push_back(s.substr(0, k));
        s.remove_prefix(k + kPartSeparator.size());
    }
    while (out.size() < n) out.emplace_back();
    return out;
}

// True when a result file's text shows a value that is not a number.
inline bool shows_non_finite(const std::string& text) {
    std::string up;
    up.reserve(text.size());
    for (char c : text) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return up.find("NAN") != std::string::npos || up.find("INF") != std::string::npos;
}

}  // namespace fuzz
