// The fields of the input deck DISP.INP, one row each: record, first column,
// width, edit descriptor and decimals, and the field's name. The deck text
// writer and the deck text reader of the front end both walk this table.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace front {

struct DeckField {
    int record;            // 1..14
    int col;               // first column, from 1
    int width;             // columns
    char kind;             // 'I', 'F', 'E' or 'A'
    int decimals;          // d of Fw.d / Ew.d (0 for I and A)
    std::string_view name; // name of the value in the run-state
};

inline constexpr int kDeckRecords = 14;

inline constexpr std::array<DeckField, 57> kDeckFields = {{
    {1, 4, 40, 'A', 0, "case_title"},
    {2, 4, 3, 'A', 0, "chem_code"},
    {3, 2, 1, 'I', 0, "release_mode"},
    {3, 4, 15, 'E', 5, "storage_1"},
    {3, 20, 7, 'F', 1, "storage_2"},
    {3, 28, 5, 'F', 1, "release_temp"},
    {3, 34, 10, 'F', 1, "storage_4"},
    {3, 45, 7, 'F', 2, "storage_5"},
    {3, 53, 8, 'F', 4, "storage_6"},
    {3, 62, 8, 'F', 4, "storage_7"},
    {3, 71, 10, 'F', 4, "storage_8"},
    {4, 5, 1, 'I', 0, "weather_1"},
    {4, 7, 5, 'F', 1, "weather_2"},
    {4, 13, 6, 'F', 1, "weather_3"},
    {4, 20, 4, 'F', 2, "weather_4"},
    {4, 25, 5, 'F', 1, "weather_5"},
    {4, 31, 5, 'F', 1, "weather_6"},
    {4, 37, 5, 'F', 1, "ta"},
    {4, 43, 5, 'F', 1, "weather_8"},
    {4, 49, 5, 'F', 1, "weather_9"},
    {4, 55, 5, 'F', 1, "relative_humidity"},
    {4, 61, 5, 'F', 1, "wind_direction_deg"},
    {4, 67, 4, 'F', 2, "stability_crosswind"},
    {4, 72, 4, 'F', 2, "stability_vertical"},
    {5, 6, 8, 'F', 3, "record5_1"},
    {5, 15, 8, 'F', 3, "record5_2"},
    {5, 24, 8, 'F', 3, "record5_3"},
    {5, 33, 8, 'F', 3, "record5_4"},
    {6, 6, 8, 'F', 3, "wind_speed"},
    {6, 15, 8, 'F', 3, "friction_velocity"},
    {6, 24, 8, 'F', 1, "ambient_pressure"},
    {7, 6, 1, 'I', 0, "wind_mode"},
    {7, 11, 1, 'I', 0, "record7_int"},
    {8, 6, 8, 'F', 5, "roughness"},
    {8, 15, 5, 'F', 1, "ground_temp"},
    {8, 21, 8, 'F', 5, "terrain_3"},
    {9, 2, 9, 'F', 1, "conc_level"},
    {9, 12, 6, 'F', 1, "averaging_time"},
    {10, 6, 5, 'F', 1, "record10_1"},
    {10, 12, 5, 'F', 1, "record10_2"},
    {10, 18, 5, 'F', 2, "cutoff_time_h"},
    {10, 24, 2, 'I', 0, "record10_int1"},
    {10, 27, 2, 'I', 0, "record10_int2"},
    {11, 6, 5, 'F', 2, "release_time_h"},
    {12, 2, 16, 'E', 8, "amount"},
    {12, 19, 5, 'F', 3, "liquid_fraction"},
    {12, 25, 16, 'E', 8, "initial_air"},
    {12, 42, 9, 'F', 4, "initial_radius"},
    {12, 52, 16, 'E', 4, "heat_added"},
    {12, 69, 6, 'F', 1, "pretravel_distance"},
    {12, 76, 5, 'F', 2, "pretravel_speed"},
    {13, 5, 1, 'I', 0, "dose_option_1"},
    {13, 10, 1, 'I', 0, "dose_option_2"},
    {13, 15, 1, 'I', 0, "dose_option_3"},
    {13, 20, 1, 'I', 0, "dose_option_4"},
    {14, 5, 1, 'I', 0, "contour_kind"},
    {14, 10, 10, 'F', 3, "dose_level"},
}};

// Index of the field called `name` in kDeckFields.
constexpr std::optional<std::size_t> deck_field_index(std::string_view name) {
    for (std::size_t i = 0; i < kDeckFields.size(); ++i)
        if (kDeckFields[i].name == name) return i;
    return std::nullopt;
}

}  // namespace front
