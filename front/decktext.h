// DISP.INP as text: the values of every deck field, placed in their columns
// through the field table, and read back from a deck's text.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/deckfields.h"

namespace front {

using DeckField = dispmod::deck::FieldSpec;
inline constexpr auto& kDeckFields = dispmod::deck::kFields;
inline constexpr int kDeckRecords = dispmod::deck::kRecords;
inline constexpr std::size_t kFieldCount = dispmod::deck::kFieldCount;

// One value per deck field: `num` for I, F and E fields, `text` for A fields.
struct DeckValues {
    std::array<double, kFieldCount> num{};
    std::array<std::string, kFieldCount> text{};
};

// Index of a field by its key in the table; a key not in the table throws
// std::logic_error.
std::size_t field(std::string_view key);

// The columns of one value and what a field can hold (lib/deckfields.h).
using dispmod::deck::field_capacity;
using dispmod::deck::format_number;
using dispmod::deck::format_text;

// The whole deck: fourteen records, each ending CR LF, trailing blanks of a
// record left out. Every value must fit its field (format_*); the first
// that does not is named in the std::invalid_argument thrown.
std::string deck_text(const DeckValues& v);

// Reads a deck's text (CR LF or LF) field by field, the same way dispmod's
// reader does (Fw.d with implied decimals when no point is typed, blanks as
// zero, columns past a record's end as blanks). A missing record or a field
// that cannot be read: io::FileError naming `name`, the record and columns.
DeckValues read_deck_text(std::string_view text, const std::string& name);

// The text of record `record` (1-based) of a deck, CR removed; "" past the end.
std::string deck_record(std::string_view text, int record);

}  // namespace front
