// The command vocabulary of the screen channel, parsed from a record's text,
// and the reply lines the manager writes back.
//
// Command words and key names are case-blind; numeric arguments may carry
// leading blanks (free-format integers take 11 columns). A value after ",="
// in DISPLAY is kept exactly, trailing blanks included; the text of MESSAGE
// is everything after the first comma.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrmgr {

enum class Word { Library, Mode, Use, Open, Merge, Close, Exit, Mouse, Display, Select, Screen, Recover, Menu,
                  Message, Sup, Sdown, Unknown };

// The keys a screen can end with, by their reply names.
enum class KeyName { RET, ESC, FK2, FK9, UPA, DNA, PGU, PGD, LST, FST };
inline constexpr std::size_t kKeyNames = 10;
// The three-letter name of a key, as replied after SCREEN.
std::string_view key_name(KeyName k);
std::optional<KeyName> parse_key_name(std::string_view name);  // case-blind, blanks trimmed

struct Command {
    Word word = Word::Unknown;
    std::string word_text;              // the word as sent (for messages)
    std::string name;                   // USE/OPEN/MERGE/LIBRARY: file; DISPLAY/RECOVER/SUP/SDOWN: field (upper case)
    std::string value;                  // DISPLAY: the value after ",="; MESSAGE: the text
    int number = 0;                     // MODE, MENU start item, DISPLAY list row, SUP/SDOWN rows
    bool has_number = false;
    bool editable = false;              // SELECT: '+' (true) or '-' (false)
    std::vector<std::string> fields;    // SELECT: the fields (upper case; "*" for all)
    std::vector<std::pair<KeyName, char>> exits;  // EXIT: key and action letter (upper case)
    bool mouse_right_ret = false;       // MOUSE: r=ret
    std::string error;                  // why the arguments could not be read (empty when fine)
};

Command parse_command(std::string_view text);

// Upper-case copy (ASCII), blanks trimmed at both ends.
std::string upper_trim(std::string_view s);
// An integer with optional leading/trailing blanks and an optional sign.
std::optional<int> parse_int(std::string_view s);

// Reply formats. Every reply is one line (the caller adds LF).
// I2: the menu item, right-justified in two columns.
std::string reply_I2(int item);
// A field's content for RECOVER: padded with blanks (or cut) to its width.
std::string reply_field(std::string_view content, std::size_t width);

// Text a user typed, safe to send as a reply or to put on the screen:
// control bytes, DEL and bytes above 0x7E become '?'.
std::string filtered(std::string_view s);

// A number shown in a field of `width` columns: the text as sent without its
// blanks, or, when that does not fit, the same value rewritten with fewer
// decimals (never wider than the field). Text that is not a number is cut.
std::string fit_number(std::string_view text, std::size_t width);

}  // namespace scrmgr
