// Reader of the field-trial table (RFC 4180 CSV: quoted fields may hold
// commas, doubled quotes and line ends).
#include "validation/trials.h"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace validation {

namespace {

// Splits CSV text into records of fields, remembering the line each record
// starts on.
struct Record {
    std::vector<std::string> fields;
    int line = 0;
};

std::vector<Record> split_csv(const std::string& text, const std::string& display) {
    std::vector<Record> out;
    Record cur;
    std::string field;
    bool quoted = false;
    bool any = false;
    int line = 1;
    cur.line = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (quoted) {
            if (ch == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (ch == '\n') ++line;
                field += ch;
            }
            continue;
        }
        if (ch == '"') {
            quoted = true;
            any = true;
        } else if (ch == ',') {
            cur.fields.push_back(field);
            field.clear();
            any = true;
        } else if (ch == '\r') {
            // part of a CR LF line end
        } else if (ch == '\n') {
            if (any || !field.empty()) {
                cur.fields.push_back(field);
                out.push_back(cur);
            }
            cur = Record{};
            field.clear();
            any = false;
            ++line;
            cur.line = line;
        } else {
            field += ch;
            any = true;
        }
    }
    if (quoted) throw std::runtime_error(display + ": line " + std::to_string(cur.line) + ": a quoted field is not closed");
    if (any || !field.empty()) {
        cur.fields.push_back(field);
        out.push_back(cur);
    }
    return out;
}

std::string trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    const auto b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

struct Columns {
    std::map<std::string, std::size_t> index;
    const std::string* display = nullptr;

    std::size_t need(const std::string& name) const {
        auto it = index.find(name);
        if (it == index.end()) throw std::runtime_error(*display + ": line 1: no column '" + name + "'");
        return it->second;
    }
    std::optional<std::size_t> maybe(const std::string& name) const {
        auto it = index.find(name);
        if (it == index.end()) return std::nullopt;
        return it->second;
    }
};

std::string field_of(const Record& r, std::size_t k) { return k < r.fields.size() ? trim(r.fields[k]) : std::string(); }

[[noreturn]] void bad(const std::string& display, const Record& r, const std::string& col, const std::string& why) {
    throw std::runtime_error(display + ": line " + std::to_string(r.line) + ", column '" + col + "': " + why);
}

std::optional<double> number(const std::string& display, const Record& r, const Columns& c, const std::string& col) {
    const auto k = c.maybe(col);
    if (!k) return std::nullopt;
    const std::string s = field_of(r, *k);
    if (s.empty()) return std::nullopt;
    std::size_t used = 0;
    double v = 0.0;
    try {
        v = std::stod(s, &used);
    } catch (const std::exception&) {
        bad(display, r, col, "'" + s + "' is not a number");
    }
    if (used != s.size() || !std::isfinite(v)) bad(display, r, col, "'" + s + "' is not a number");
    return v;
}

double required(const std::string& display, const Record& r, const Columns& c, const std::string& col) {
    const auto v = number(display, r, c, col);
    if (!v) bad(display, r, col, "the value is missing");
    return *v;
}

}  // namespace

std::vector<Trial> parse_trials(const std::string& text, const std::string& display) {
    const std::vector<Record> recs = split_csv(text, display);
    if (recs.empty()) throw std::runtime_error(display + ": the file is empty");
    Columns c;
    c.display = &display;
    for (std::size_t k = 0; k < recs[0].fields.size(); ++k) c.index[trim(recs[0].fields[k])] = k;
    const std::size_t k_trial = c.need("trial");
    const std::size_t k_subst = c.need("substance");
    const std::size_t k_mode = c.need("mode");
    const std::size_t k_aunit = c.need("amount_unit");
    const std::size_t k_cunit = c.need("conc_unit");
    const std::size_t k_obs = c.need("observed_max_conc");
    const auto k_lower = c.maybe("lower_bound");

    std::vector<Trial> trials;
    for (std::size_t n = 1; n < recs.size(); ++n) {
        const Record& r = recs[n];
        Trial t;
        t.name = field_of(r, k_trial);
        if (t.name.empty()) bad(display, r, "trial", "the trial name is missing");
        t.substance = field_of(r, k_subst);
        if (const auto k = c.maybe("code")) t.code = field_of(r, *k);
        if (const auto k = c.maybe("family")) t.family = field_of(r, *k);
        if (!t.family.empty() && t.family != "dense" && t.family != "passive") bad(display, r, "family", "'" + t.family + "' is not dense or passive");
        t.mode = field_of(r, k_mode);
        t.amount = required(display, r, c, "amount");
        t.amount_unit = field_of(r, k_aunit);
        if (t.amount_unit != "kg/s" && t.amount_unit != "g/s") bad(display, r, "amount_unit", "'" + t.amount_unit + "' is not kg/s or g/s");
        t.duration_s = number(display, r, c, "duration_s");
        t.release_t_k = number(display, r, c, "release_T_K");
        t.liquid_fraction = number(display, r, c, "liquid_fraction");
        t.wind_speed_ms = required(display, r, c, "wind_speed_ms");
        t.wind_height_m = required(display, r, c, "wind_height_m");
        if (const auto s = number(display, r, c, "stability_class")) {
            if (*s < 1.0 || *s > 6.0 || *s != std::floor(*s)) bad(display, r, "stability_class", "must be 1 (A) to 6 (F)");
            t.stability_class = static_cast<int>(*s);
        }
        t.u_star_ms = number(display, r, c, "u_star_ms");
        t.z0_m = required(display, r, c, "z0_m");
        t.ambient_t_k = number(display, r, c, "ambient_T_K");
        t.rh_percent = number(display, r, c, "RH_percent");
        t.pressure_pa = number(display, r, c, "pressure_Pa");
        t.averaging_time_s = number(display, r, c, "averaging_time_s");
        if (!(t.wind_speed_ms > 0.0)) bad(display, r, "wind_speed_ms", "must be above 0");
        if (!(t.wind_height_m > t.z0_m)) bad(display, r, "wind_height_m", "must be above the roughness length");
        if (!(t.z0_m > 0.0)) bad(display, r, "z0_m", "must be above 0");
        if (!(t.amount > 0.0)) bad(display, r, "amount", "must be above 0");

        Arc a;
        a.record = r.line;
        a.distance_m = required(display, r, c, "arc_distance_m");
        std::string obs = field_of(r, k_obs);
        if (!obs.empty() && obs[0] == '>') {
            a.lower_bound = true;
            obs = trim(obs.substr(obs[1] == '=' ? 2 : 1));
        }
        try {
            std::size_t used = 0;
            a.observed = std::stod(obs, &used);
            if (used != obs.size()) throw std::invalid_argument("trailing");
        } catch (const std::exception&) {
            bad(display, r, "observed_max_conc", "'" + field_of(r, k_obs) + "' is not a number");
        }
        if (!(a.observed > 0.0)) bad(display, r, "observed_max_conc", "must be above 0");
        if (!(a.distance_m > 0.0)) bad(display, r, "arc_distance_m", "must be above 0");
        a.unit = field_of(r, k_cunit);
        if (a.unit != "ppm" && a.unit != "mg/m3") bad(display, r, "conc_unit", "'" + a.unit + "' is not ppm or mg/m3");
        if (k_lower) {
            const std::string lb = field_of(r, *k_lower);
            if (lb == "1" || lb == "yes" || lb == "true") a.lower_bound = true;
        }

        if (!trials.empty() && trials.back().name == t.name) {
            Trial& prev = trials.back();
            const bool same = prev.amount == t.amount && prev.wind_speed_ms == t.wind_speed_ms &&
                              prev.z0_m == t.z0_m && prev.stability_class == t.stability_class &&
                              prev.substance == t.substance && prev.code == t.code && prev.family == t.family &&
                              prev.release_t_k == t.release_t_k &&
                              prev.liquid_fraction == t.liquid_fraction && prev.u_star_ms == t.u_star_ms &&
                              prev.ambient_t_k == t.ambient_t_k && prev.rh_percent == t.rh_percent &&
                              prev.pressure_pa == t.pressure_pa;
            if (!same) bad(display, r, "trial", "the source or weather values differ from the trial's first row");
            prev.arcs.push_back(a);
        } else {
            for (const Trial& o : trials) {
                if (o.name == t.name) bad(display, r, "trial", "rows of trial '" + t.name + "' are not together");
            }
            t.arcs.push_back(a);
            trials.push_back(t);
        }
    }
    return trials;
}

std::vector<Trial> read_trials(const std::filesystem::path& csv) {
    std::ifstream in(csv, std::ios::binary);
    if (!in) throw std::runtime_error(csv.string() + ": cannot be opened");
    std::ostringstream ss;
    ss << in.rdbuf();
    return parse_trials(ss.str(), csv.string());
}

}  // namespace validation
