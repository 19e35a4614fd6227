// Record splitter: turns the bytes a command writes on its standard output
// into framed command records and plain lines.
//
// A command record is one line: optional leading blanks, the prefix bytes
// 0x13 0xFF 0x01, the command text, the suffix byte 0x01, then CR LF (or LF).
// Anything else on a line is a plain line. Bytes may arrive in any pieces;
// a line is complete at its LF (or when the stream ends).
//
// Broken framings never stop the stream: a record without its suffix, a
// record whose text holds a 0x01, or a line longer than kMaxLine bytes comes
// out as a Broken item that says what was wrong, and the next line is split
// as usual. Text before a prefix on the same line is a plain line of its own;
// two records on one line are two records.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace scrmgr {

// Longest line kept, bytes: far above the longest record a program sends
// (about 90 bytes); a longer line is reported and dropped up to its LF.
inline constexpr std::size_t kMaxLine = 4096;

inline constexpr std::string_view kPrefix = "\x13\xFF\x01";
inline constexpr char kSuffix = '\x01';

struct Item {
    enum Kind { Command, Plain, Broken } kind = Plain;
    std::string text;  // Command: the text between prefix and suffix; Plain: the line; Broken: what was wrong
};

struct Splitter {
    std::string line;       // bytes of the line not yet complete
    bool overlong = false;  // dropping the rest of a line longer than kMaxLine
};

// Splits `bytes` (appended to what came before) into complete items.
void feed(Splitter& s, std::string_view bytes, std::vector<Item>& out);
// At the end of the stream: the incomplete last line, if any, as items.
void finish(Splitter& s, std::vector<Item>& out);
// Splits one complete line (CR LF already removed).
void split_line(std::string_view line, std::vector<Item>& out);

}  // namespace scrmgr
