// Command parsing and reply formatting. See command.h.
#include "screen/command.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "io/records.h"

namespace scrmgr {

namespace {

// The order must follow the KeyName enumerators: key_name indexes this table with the enumerator
// and parse_key_name casts the index back.
constexpr std::array<std::string_view, kKeyNames> kKeyText = {"RET", "ESC", "FK2", "FK9", "UPA",
                                                               "DNA", "PGU", "PGD", "LST", "FST"};

// The text must be in upper case, because parse_command compares it with the upper-cased word.
struct WordName {
    std::string_view text;
    Word word;
};
constexpr WordName kWords[] = {{"LIBRARY", Word::Library}, {"MODE", Word::Mode},       {"USE", Word::Use},
                               {"OPEN", Word::Open},       {"MERGE", Word::Merge},     {"CLOSE", Word::Close},
                               {"EXIT", Word::Exit},       {"MOUSE", Word::Mouse},     {"DISPLAY", Word::Display},
                               {"SELECT", Word::Select},   {"SCREEN", Word::Screen},   {"RECOVER", Word::Recover},
                               {"MENU", Word::Menu},       {"MESSAGE", Word::Message}, {"SUP", Word::Sup},
                               {"SDOWN", Word::Sdown}};

// Returns at least one part, even for empty input, so callers may use element 0 unchecked. Empty
// parts are kept: "A,,B" gives "A", "" and "B". The parts are views into the caller's text and
// must not outlive it.
std::vector<std::string_view> split_commas(std::string_view s) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t c = s.find(',');
        parts.push_back(s.substr(0, c));
        if (c == std::string_view::npos) return parts;
        s.remove_prefix(c + 1);
    }
}

std::string_view trim(std::string_view s) {
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    const std::size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

}  // namespace

std::string_view key_name(KeyName k) { return kKeyText[static_cast<std::size_t>(k)]; }

std::optional<KeyName> parse_key_name(std::string_view name) {
    const std::string u = upper_trim(name);
    for (std::size_t i = 0; i < kKeyNames; ++i)
        if (u == kKeyText[i]) return static_cast<KeyName>(i);
    return std::nullopt;
}

// The cast to unsigned char is needed because toupper is undefined for negative values other than
// EOF, which bytes above 0x7F would give where char is signed.
std::string upper_trim(std::string_view s) {
    std::string out(trim(s));
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::optional<int> parse_int(std::string_view s) {
    // A whole number of its own: blanks only around it, not inside (the
    // deck's I fields read "1 2" as 12; a screen's number does not).
    s = trim(s);
    if (s.empty() || s.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
    return io::parse_I(s);
}

// Cuts at the first comma: the part before it selects the word, and each case splits or keeps the
// rest in its own way. Problems are reported in c.error while the other fields may already be
// filled, so error has to be checked before they are used. When several problems occur, the last
// one recorded stays.
Command parse_command(std::string_view text) {
    Command c;
    const std::size_t comma = text.find(',');
    c.word_text = std::string(trim(text.substr(0, comma)));
    const std::string word = upper_trim(c.word_text);
    for (const WordName& w : kWords)
        if (word == w.text) c.word = w.word;
    const std::string_view rest = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    const std::vector<std::string_view> args = split_commas(rest);
    switch (c.word) {
    case Word::Library:
    case Word::Use:
    case Word::Open:
    case Word::Merge:
        // The whole rest is the name, commas included: "use,a,b" gives "A,B".
        c.name = upper_trim(rest);
        if (c.name.empty()) c.error = "no file name";
        break;
    case Word::Mode:
        if (auto n = parse_int(rest)) {
            c.number = *n;
            c.has_number = true;
        } else {
            c.error = "mode is not a number";
        }
        break;
    case Word::Close:
        break;
    case Word::Exit:
        // "exit,pgu=p,ret=v" yields the pairs PGU/P and RET/V in that order. A bad option sets the
        // error but does not stop the loop, so the valid ones around it are still collected.
        for (std::string_view a : args) {
            if (trim(a).empty()) continue;
            const std::size_t eq = a.find('=');
            const auto key = parse_key_name(a.substr(0, eq));
            // Without '=' the letter is empty, and the length test below rejects the option.
            const std::string letter = eq == std::string_view::npos ? "" : upper_trim(a.substr(eq + 1));
            if (!key || letter.size() != 1 || std::string_view("VNPA").find(letter[0]) == std::string_view::npos) {
                c.error = "exit option '" + std::string(trim(a)) + "' is not KEY=V/N/P/A";
                continue;
            }
            c.exits.emplace_back(*key, letter[0]);
        }
        break;
    case Word::Mouse:
        for (std::string_view a : args)
            if (upper_trim(a) == "R=RET") c.mouse_right_ret = true;
        if (!c.mouse_right_ret) c.error = "mouse option '" + std::string(trim(rest)) + "' is not r=ret";
        break;
    case Word::Display: {
        // The first ",=" separates target from value, so the value may itself hold commas and
        // keeps its blanks. "display,fld,3,=a,b" gives name FLD, number 3 and value "a,b".
        const std::size_t eq = rest.find(",=");
        if (eq == std::string_view::npos) {
            c.error = "display without ',=' before the value";
            break;
        }
        c.value = std::string(rest.substr(eq + 2));
        const std::vector<std::string_view> target = split_commas(rest.substr(0, eq));
        c.name = upper_trim(target[0]);
        if (target.size() > 1) {
            if (auto n = parse_int(target[1])) {
                c.number = *n;
                c.has_number = true;
            } else {
                c.error = "row of display is not a number";
            }
        }
        if (c.name.empty()) c.error = "display without a field name";
        break;
    }
    case Word::Select:
        // The sign must come first, as it decides whether the listed fields are set editable;
        // "select,+,a,,b" gives editable true and the fields A and B, the empty part being
        // skipped.
        if (args.empty() || (upper_trim(args[0]) != "-" && upper_trim(args[0]) != "+")) {
            c.error = "select needs '-' or '+' first";
            break;
        }
        c.editable = upper_trim(args[0]) == "+";
        for (std::size_t i = 1; i < args.size(); ++i)
            if (!trim(args[i]).empty()) c.fields.push_back(upper_trim(args[i]));
        break;
    case Word::Screen:
        break;
    case Word::Recover:
        c.name = upper_trim(rest);
        if (c.name.empty()) c.error = "recover without a field name";
        break;
    case Word::Menu:
        // "menu" or "menu,-,<start item>".
        if (args.size() >= 2) {
            // A start item that is not a number sets no error; has_number just keeps its default.
            if (auto n = parse_int(args[1])) {
                c.number = *n;
                c.has_number = true;
            }
        }
        break;
    case Word::Message:
        // Kept exactly as written after the first comma, with its case, blanks and further commas.
        c.value = std::string(rest);
        break;
    case Word::Sup:
    case Word::Sdown:
        c.name = upper_trim(args[0]);
        // The count is 1 when none is given. has_number is not set here, so it does not tell
        // whether a count was present.
        c.number = 1;
        if (args.size() > 1) {
            if (auto n = parse_int(args[1])) c.number = *n;
            else c.error = "row count is not a number";
        }
        if (c.name.empty()) c.error = "no field name";
        break;
    case Word::Unknown:
        // At most 20 characters of the word are quoted, which bounds the message when arbitrary
        // text arrives.
        c.error = "unknown command word '" + c.word_text.substr(0, 20) + "'";
        break;
    }
    return c;
}

// Right-aligned in two columns: 7 becomes " 7". The width is a minimum, so 100 still gives three
// characters.
std::string reply_I2(int item) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%2d", item);
    return buf;
}

// The result is exactly width bytes long: longer content is cut, shorter content padded with
// blanks. Filtering replaces byte for byte and so does not disturb the length.
std::string reply_field(std::string_view content, std::size_t width) {
    std::string out = filtered(content.substr(0, width));
    out.resize(width, ' ');
    return out;
}

std::string filtered(std::string_view s) {
    std::string out(s);
    for (char& ch : out) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x20 || b >= 0x7F) ch = '?';
    }
    return out;
}

// Text that already fits is returned trimmed but not padded. Otherwise the number is rewritten
// with as much precision as the width allows.
std::string fit_number(std::string_view text, std::size_t width) {
    const std::string t(trim(text));
    if (t.size() <= width) return t;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // Nothing numeric at the start, so the text is simply cut to the width.
    if (end == t.c_str()) return t.substr(0, width);
    char buf[64];
    // Drops one decimal at a time until it fits: "3.14159265" at width 6 passes 3.141593 and
    // 3.14159 and ends as 3.1416.
    for (int decimals = 6; decimals >= 0; --decimals) {
        std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
        if (std::string_view(buf).size() <= width) return buf;
    }
    // Reached when even the rounded whole number is too wide. "123456789" at width 7 loses digits
    // until 1.2E+08 fits.
    for (int digits = 6; digits >= 1; --digits) {
        std::snprintf(buf, sizeof buf, "%.*E", digits - 1, v);
        if (std::string_view(buf).size() <= width) return buf;
    }
    // Not even one digit with an exponent fits, so asterisks fill the field rather than a cut,
    // misleading number; "12345" at width 2 gives "**".
    return std::string(width, '*');
}

}  // namespace scrmgr
