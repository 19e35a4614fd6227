// Field-trial observations: the CSV table of arc-maximum concentrations, one
// row per trial and downwind arc, grouped into trials in file order.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace validation {

// One downwind arc of a trial.
struct Arc {
    double distance_m = 0.0;     // arc distance from the source, m
    double observed = 0.0;       // arc maximum as the table gives it, in `unit`
    std::string unit;            // "ppm" or "mg/m3"
    bool lower_bound = false;    // the observation is only a lower bound (left out of the scores)
    int record = 0;              // line of the CSV file (for messages)
};

// One trial: the source term and weather (as the table states them) and its arcs.
// Values the table leaves empty are std::nullopt.
struct Trial {
    std::string name;            // `trial` column
    std::string substance;       // `substance` column
    std::string code;            // optional `code` column: the property file's chemical code
    std::string family;          // optional `family` column: "dense" or "passive" ("" = by substance)
    std::string mode;            // "plume" (only plumes are run)
    double amount = 0.0;         // release rate in amount_unit
    std::string amount_unit;     // "kg/s" or "g/s"
    std::optional<double> duration_s;
    std::optional<double> release_t_k;
    std::optional<double> liquid_fraction;
    double wind_speed_ms = 0.0;
    double wind_height_m = 10.0;
    std::optional<int> stability_class;  // 1 = A ... 6 = F
    std::optional<double> u_star_ms;
    double z0_m = 0.0;
    std::optional<double> ambient_t_k;
    std::optional<double> rh_percent;
    std::optional<double> pressure_pa;
    std::optional<double> averaging_time_s;
    std::vector<Arc> arcs;       // in file order
};

// Reads the table. Columns are found by their header names (the order may
// change; unknown columns are ignored). Two optional columns name what the
// substance table would otherwise decide: `code` (the chemical code of the
// property file) and `family` ("dense" or "passive", the scoring family). A column `lower_bound` (1, yes, true)
// or an observed value written with a leading '>' marks a lower bound. A
// row whose source values differ from the first row of its trial, a missing
// column or an unreadable number throws std::runtime_error naming the file,
// the line and the column.
std::vector<Trial> read_trials(const std::filesystem::path& csv);

// The same from text (`display` names it in messages).
std::vector<Trial> parse_trials(const std::string& text, const std::string& display);

}  // namespace validation
