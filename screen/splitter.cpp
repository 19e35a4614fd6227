// Record splitter. See splitter.h.
#include "screen/splitter.h"

namespace scrmgr {

namespace {

bool blank(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

// One segment that starts right after a prefix and runs to the next prefix
// or the end of the line.
void record(std::string_view seg, std::vector<Item>& out) {
    // Trailing blanks after the suffix are tolerated (a CR already went).
    std::size_t end = seg.size();
    while (end > 0 && (seg[end - 1] == ' ' || seg[end - 1] == '\r')) --end;
    if (end == 0 || seg[end - 1] != kSuffix) {
        out.push_back({Item::Broken, "record without its end byte 0x01: " + std::string(seg.substr(0, 60))});
        return;
    }
    const std::string_view text = seg.substr(0, end - 1);
    if (text.find(kSuffix) != std::string_view::npos) {
        out.push_back({Item::Broken, "record with a 0x01 byte inside its text: " + std::string(text.substr(0, 60))});
        return;
    }
    out.push_back({Item::Command, std::string(text)});
}

}  // namespace

void split_line(std::string_view line, std::vector<Item>& out) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t p = line.find(kPrefix);
    if (p == std::string_view::npos) {
        out.push_back({Item::Plain, std::string(line)});
        return;
    }
    // Text before the first prefix: the free-format blank (ignored) or a
    // plain line that had no line end of its own.
    if (!blank(line.substr(0, p))) out.push_back({Item::Plain, std::string(line.substr(0, p))});
    while (p != std::string_view::npos) {
        const std::size_t start = p + kPrefix.size();
        const std::size_t next = line.find(kPrefix, start);
        record(line.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start), out);
        p = next;
    }
}

void feed(Splitter& s, std::string_view bytes, std::vector<Item>& out) {
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, lf);
        if (s.overlong) {
            // Dropping an overlong line up to its end.
        } else if (s.line.size() + piece.size() > kMaxLine) {
            out.push_back({Item::Broken, "line longer than " + std::to_string(kMaxLine) + " bytes dropped"});
            s.overlong = true;
            s.line.clear();
        } else {
            s.line.append(piece);
        }
        if (lf == std::string_view::npos) return;
        if (!s.overlong) split_line(s.line, out);
        s.line.clear();
        s.overlong = false;
        bytes.remove_prefix(lf + 1);
    }
}

void finish(Splitter& s, std::vector<Item>& out) {
    if (!s.overlong && !s.line.empty()) split_line(s.line, out);
    s.line.clear();
    s.overlong = false;
}

}  // namespace scrmgr
