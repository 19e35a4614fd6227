// The main program of dispmod.
//
// Call order of one run:
//   init_screen, RUN.OUT note, PROPIN, read_input_deck, check_deck(_values)
//   [read_cd_grid]  model_input, disperse  [write_cd_grid]
//   A: contour_setting, contour_run
//   B: wind_meander (read_wind_table) | wind_adjust, write_results_report
//   C: extents, plot_data, dsplt, write_plot_file
//   end_of_run_dialogue -> back to A, B or C, or on to the end
//   write_rerun_batch
// Every shared record of the run is a local of run_dispmod, passed down by
// reference, so two runs never share state.
#include "run/dispmod.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "io/finite.h"
#include "io/records.h"
#include "io/wholefile.h"
#include "model/contour.h"
#include "model/driver.h"
#include "model/wind.h"
#include "plot/dsplt.h"
#include "props/store.h"
#include "run/atmosphere.h"
#include "run/deck.h"
#include "run/deckfields.h"
#include "run/dialogue.h"
#include "run/finite.h"
#include "run/modelinput.h"
#include "plot/plotfile.h"
#include "run/resultjson.h"
#include "run/notice.h"
#include "run/results.h"
#include "run/windfile.h"
#include "thermo/cloudstate.h"

namespace run {

double footprint_extent(std::int32_t mode, std::int32_t n, const std::array<double, model::kPoints>& q,
                        const std::array<double, model::kPoints>& r) {
    const int rows = std::clamp<std::int32_t>(n, 1, model::kPoints);
    double result = 0.0;
    for (int i = 0; i < rows; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        // A puff row reaches its centre's distance plus its half width, so a
        // wide puff near the axis still sets the extent.
        const double reach = mode == 2 ? std::fabs(q[k]) : r[k] + std::fabs(q[k]);
        if (i == 0 || reach > result) result = reach;
    }
    return result;
}

CdGridStep fold_release_mode(RunState& rs) {
    if (rs.release_mode > 4) {
        rs.release_mode -= 4;
        rs.cd_grid_write = 1;
        return CdGridStep::Write;
    }
    if (rs.release_mode >= 3) {
        rs.release_mode -= 2;
        rs.cd_grid_write = 0;
        return CdGridStep::Read;
    }
    return CdGridStep::None;
}

DeckProblem check_deck(const RunState& rs) {
    if (rs.release_mode < 1 || rs.release_mode > 6) {
        return {"DISP.INP RECORD 3: RELEASE MODE MUST BE 1 TO 6",
                "DISP.INP " + deck::where(deck::Field::ReleaseMode) + ": release mode " + std::to_string(rs.release_mode) +
                    " is not one of 1 (puff), 2 (plume), 3/4 (the same, reading CD.OUT), 5/6 (the same, "
                    "writing CD.OUT); the case is not run."};
    }
    // The dose options choose the profile that is contoured (the dose
    // profile first), and the dose is accumulated only for a dose contour
    // and only with an option pair set; a deck that leaves the contoured
    // profile empty would draw no footprint as if it were a result.
    const auto& o = rs.dose_options;
    const bool dose_profile = o[2] == 1 || o[3] == 1;
    const bool conc_profile = o[0] == 1 || o[1] == 1;
    const bool dose_pair = (o[0] == 1 && o[2] == 1) || (o[1] == 1 && o[3] == 1);
    if (!dose_profile && !conc_profile) {
        return {"DISP.INP RECORD 13: NO CONTOUR PROFILE SELECTED",
                "DISP.INP record 13: no dose option selects the profile to contour (columns 5, 10, 15 and "
                "20 are all 0), so there would be no hazard footprint; put 1 in column 5 for a "
                "concentration contour, or 1 in columns 5 and 15 (with 1 in column 5 of record 14 and the "
                "dose of concern in columns 10-19) for a dose contour. The case is not run."};
    }
    if (rs.contour_kind == 0 && dose_profile) {
        return {"DISP.INP RECORDS 13/14: DOSE PROFILE, NO DOSE RUN",
                "DISP.INP record 13 selects the dose profile (1 in column 15 or 20) but record 14 column 5 "
                "asks for a concentration contour (0), for which no dose is accumulated, so the footprint "
                "would be empty; for a concentration contour set columns 15 and 20 of record 13 to 0 "
                "(1 in column 5), for a dose contour put 1 in column 5 of record 14. The case is not run."};
    }
    if (rs.contour_kind == 1 && !(dose_profile && dose_pair)) {
        return {"DISP.INP RECORDS 13/14: DOSE CONTOUR, NO DOSE",
                "DISP.INP record 14 column 5 asks for a dose contour (1) but the dose options of record 13 "
                "do not give one: the dose is accumulated only with options 1 and 3 (columns 5 and 15) or "
                "2 and 4 (columns 10 and 20) both 1, and the dose profile is contoured only with 1 in "
                "column 15 or 20; put 1 in columns 5 and 15 of record 13. The case is not run."};
    }
    return {};
}

DeckProblem check_deck_values(const RunState& rs, const SourceRecord& src, double level_of_concern) {
    struct Value {
        double v;
        const char* message;  // message line, at most 51 characters
        deck::Field field;    // the deck field the value comes from
        const char* what;
    };
    const Value values[] = {
        {rs.wind_speed, "DISP.INP RECORD 6: WIND SPEED MUST BE ABOVE 0", deck::Field::WindSpeed, "wind speed (m/s)"},
        {rs.ambient_pressure, "DISP.INP RECORD 6: PRESSURE MUST BE ABOVE 0", deck::Field::AmbientPressure,
         "ambient pressure (Pa)"},
        {src.ta, "DISP.INP RECORD 4: AIR TEMPERATURE MUST BE ABOVE 0", deck::Field::AirTemp,
         "ambient temperature (K)"},
        {rs.terrain[0], "DISP.INP RECORD 8: ROUGHNESS MUST BE ABOVE 0", deck::Field::Roughness,
         "surface roughness length (m)"},
        {src.amount, "DISP.INP RECORD 12: RELEASE AMOUNT MUST BE ABOVE 0", deck::Field::Amount,
         "released amount (kg for a puff, kg/s for a plume)"},
        {src.initial_radius, "DISP.INP RECORD 12: SOURCE RADIUS MUST BE ABOVE 0", deck::Field::InitialRadius,
         "initial radius or half-width (m)"},
        {rs.level[1], "DISP.INP RECORD 9: AVERAGING TIME MUST BE ABOVE 0", deck::Field::AveragingTime,
         "averaging time of the crosswind spread"},
        {level_of_concern, "DISP.INP RECORD 9: LEVEL OF CONCERN MUST BE ABOVE 0", deck::Field::ConcLevel,
         "level of concern (ppm; 0.0 takes the chemical's default, and this chemical has none)"},
        {rs.contour_kind == 1 ? rs.dose_level : 1.0, "DISP.INP RECORD 14: DOSE OF CONCERN MUST BE ABOVE 0",
         deck::Field::DoseLevel, "dose of concern (ppm-s) of a dose contour"},
    };
    for (const Value& x : values) {
        if (!(x.v > 0.0)) {
            return {x.message, "DISP.INP " + deck::where(x.field) + ": the " + x.what + " is " +
                                   io::free_real(x.v).substr(io::free_real(x.v).find_first_not_of(' ')) +
                                   "; it must be above 0 for the model to run. The case is not run."};
        }
    }
    return {};
}

std::vector<std::string> deck_range_warnings(const RunState& rs, const SourceRecord& src) {
    struct Range {
        double v, lo, hi;
        const char* what;  // the value and its unit
        deck::Field field;
    };
    // The ambient range the model's correlations are taken to hold in: wind
    // from 1 m/s (the wind-profile and Pasquill-Gifford spreads are not made
    // for calms), 230-320 K (about -43 to +47 degC) and 50-110 kPa (sea
    // level down to about 5.5 km altitude).
    const Range ranges[] = {
        {rs.wind_speed, 1.0, 1e30, "wind speed (m/s)", deck::Field::WindSpeed},
        {src.ta, 230.0, 320.0, "ambient temperature (K)", deck::Field::AirTemp},
        {rs.ambient_pressure, 50000.0, 110000.0, "ambient pressure (Pa)", deck::Field::AmbientPressure},
    };
    std::vector<std::string> out;
    for (const Range& r : ranges) {
        if (r.v >= r.lo && r.v <= r.hi) continue;
        const auto num = [](double x) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%g", x);
            return std::string(buf);
        };
        const std::string range = r.hi < 1e29 ? "outside " + num(r.lo) + " to " + num(r.hi) : "below " + num(r.lo);
        out.push_back("warning: DISP.INP " + deck::where(r.field) + ": the " + r.what + " is " + num(r.v) + ", " + range +
                      ", where the model's correlations hold; the run goes on.");
    }
    return out;
}

plot::PlotData plot_data(const model::ModelInput& in, const model::FootprintArrays& fp,
                         const model::HazardSummary& summary, double plot_level, double extent_x,
                         double extent_y) {
    static_assert(plot::kPlotRows == model::kPoints, "a plot holds every footprint row");
    plot::PlotData pd;
    pd.chem_code = in.chem_code;
    pd.n = fp.footprint_rows;
    pd.contour_kind = in.contour.kind;
    pd.release = in.source.release_mode == model::kPuffRelease ? plot::ReleaseKind::Puff : plot::ReleaseKind::Plume;
    pd.amount = in.source.amount;
    pd.extent_x = extent_x;
    pd.extent_y = extent_y;
    pd.plot_level = plot_level;
    pd.wind_speed = in.atmosphere.wind_speed;
    pd.hazard_area = summary.hazard_area;
    pd.max_hazard_distance = summary.max_hazard_distance;
    pd.fp.left_x = fp.left_x;
    pd.fp.left_y = fp.left_y;
    pd.fp.right_x = fp.right_x;
    pd.fp.right_y = fp.right_y;
    pd.fp.centre_x = fp.centre_x;
    pd.fp.centre_y = fp.centre_y;
    pd.fp.half_width = fp.half_width;
    pd.fp.row_time = fp.row_time;
    return pd;
}

namespace {

// Where the run continues after the end-of-run dialogue.
enum class Entry { Contour, Wind, Plot, End };

void message(Console& con, std::string_view text) { send(con, std::string("MESSAGE,") + std::string(text)); }

// RUN.OUT holds just the note when the program starts work.
void write_run_out_note() {
    io::TextOut f;
    io::open_out(f, io::case_output_path("RUN.OUT"), "RUN.OUT");
    io::write_free(f, {kRunOutNote});
    io::close_out(f);
}

}  // namespace

model::ModelSwitches options_from_environment() {
    model::ModelSwitches s;
    const char* words = std::getenv(kOptionsVariable);
    if (words == nullptr) return s;
    const std::string bad = model::set_option_words(s, words);
    if (!bad.empty()) {
        io::file_error(kOptionsVariable, "'" + io::printable(bad) + "' is not a model option (the options are " +
                                             model::kOptionPassiveWind + " and " + model::kOptionDenseVertical + ")");
    }
    return s;
}

int run_dispmod(Console& con) {
    // Model options, before anything is shown or written.
    const model::ModelSwitches options = options_from_environment();

    // The shared records of the run.
    RunState rs;
    SourceRecord src;
    model::TrackGrid grid;
    model::FootprintTable puff, plume;
    model::HazardSummary summary;
    model::FootprintArrays fp;
    model::WindTable wind_table;
    DialogueState ds;
    LimitRecord lim;
    props::PropertyStore store;

    // The screen, and RUN.OUT rewritten.
    ds.save_requested = 0;
    ds.replace_confirmed = false;
    init_screen(con);
    io::remove_stale_temporaries();  // left by a run killed before its rename
    write_run_out_note();
    rs.cd_grid_write = 0;
    ds.dose_choice_offered = 0;

    // The property data and the input deck.
    props::PROPIN(store);
    read_input_deck(con, rs, src, store, rs.deck_status);
    if (rs.deck_status != 0) {
        write_rerun_batch(rs, ds);
        return kDeckFailureStatus;
    }
    // A deck that was read but describes no case that can be computed ends
    // the same way, after saying what to change. The level of concern the
    // contour is drawn at is worked out here, once: a deck level of 0.0
    // stands for the chemical's default level, which is what the model
    // contours and therefore what the plot and the limit window show.
    DeckProblem problem = check_deck(rs);
    double conc_level = 0.0;
    if (problem.message.empty()) {
        conc_level = model::level_of_concern_default(store, rs.chem_code, rs.conc_level);
        problem = check_deck_values(rs, src, conc_level);
    }
    if (problem.message.empty()) problem = check_atmosphere(rs, src);
    if (const DeckProblem& p = problem; !p.message.empty()) {
        message(con, p.message);
        std::cerr << "dispmod: " << p.detail << '\n';
        std::cerr.flush();
        read_A(con, 1);  // the pause, as for an unreadable deck
        rs.deck_status = 1;
        write_rerun_batch(rs, ds);
        return kDeckFailureStatus;
    }

    const std::vector<std::string> range_warnings = deck_range_warnings(rs, src);
    for (const std::string& w : range_warnings) std::cerr << "dispmod: " << w << '\n';
    std::cerr.flush();
    // The deck as read, for RESULT.json: the release mode is folded next and
    // the driver writes the pre-travel values back.
    ResultRecord result;
    result.run_started_utc = utc_now();
    result.deck = rs;
    result.deck_source = src;
    result.deck_warnings = range_warnings;

    // Release modes 3..6: CD.OUT read first, or written after the dispersion.
    const CdGridStep cd = fold_release_mode(rs);
    src.release_mode = rs.release_mode;
    if (cd == CdGridStep::Read) {
        message(con, "READING CALCULATED SOURCE VALUES FROM FILES");
        read_cd_grid(grid, rs.conc_level);
    }

    // The dispersion, from the model input built from the deck.
    message(con, "PERFORMING DISPERSION CALCULATIONS");
    model::ModelInput input = model_input(rs, src, conc_level);
    input.switches.passive_wind = options.passive_wind;
    input.switches.dense_vertical = options.dense_vertical;
    thermo::ThermoContext ctx{store, input.atmosphere.pressure, 0.0};
    model::disperse(ctx, input, grid);
    check_grid_finite(grid);  // a state that is not finite gives no result
    if (rs.cd_grid_write == 1) {
        message(con, "WRITING CALCULATED VALUES TO FILES");
        write_cd_grid(grid);
    }
    lim.new_limit = 0.0;

    double plot_level = 0.0;
    Entry entry = Entry::Contour;
    result.pass = 0;
    while (entry != Entry::End) {
        // A pass that starts at the contour or the wind step computes anew;
        // one that only plots again keeps the pass number.
        if (entry != Entry::Plot) ++result.pass;
        // The contour's level and profile: the deck's, or the ones the user
        // chose in the dialogue.
        const model::ContourSetting setting = model::contour_setting(input.contour, {lim.new_limit, lim.profile});
        if (entry == Entry::Contour) {
            // The footprint table and hazard summary at the contour level.
            model::contour_run(setting, grid, rs.release_mode, puff, plume, summary);
            entry = Entry::Wind;
        }
        if (entry == Entry::Wind) {
            // The footprint laid on the ground: wind meander or steady wind.
            if (rs.wind_mode == 1) {
                message(con, "PERFORMING WIND MEANDER CALCULATIONS");
                if (rs.release_mode == 1)
                    model::wind_meander(wind_table, read_wind_table, 0, puff, rs.release_time_h, rs.cutoff_time_h,
                                        fp);
                else if (rs.release_mode == 2)
                    model::wind_meander(wind_table, read_wind_table, 1, plume, rs.release_time_h, rs.cutoff_time_h,
                                        fp);
            } else {
                message(con, "PERFORMING WIND ADJUSTMENT CALCULATIONS");
                if (rs.release_mode == 1)
                    model::wind_adjust(puff, rs.release_time_h, rs.cutoff_time_h, rs.wind_direction_deg, fp);
                else if (rs.release_mode == 2)
                    model::wind_adjust(plume, rs.release_time_h, rs.cutoff_time_h, rs.wind_direction_deg, fp);
            }
            check_report_finite(grid, rs.release_mode == 2 ? plume : puff);
            check_footprint_finite(fp, summary);
            // The results report, and the level the plot shows.
            message(con, "WRITING CALCULATED VALUES TO FILES");
            write_results_report(rs, grid, puff, plume, rs.release_mode);
            plot_level = setting.level;
            entry = Entry::Plot;
        }

        // How far the footprint reaches along x and y (the plot's scale).
        const bool is_puff = rs.release_mode == 1;
        const std::int32_t n = fp.footprint_rows;
        double extent_x = 0.0, extent_y = 0.0;
        if (is_puff) {
            extent_x = footprint_extent(1, n, fp.centre_x, fp.half_width);
            extent_y = footprint_extent(1, n, fp.centre_y, fp.half_width);
        } else {
            extent_x = std::max(footprint_extent(2, n, fp.left_x, fp.half_width),
                                footprint_extent(2, n, fp.right_x, fp.half_width));
            extent_y = std::max(footprint_extent(2, n, fp.left_y, fp.half_width),
                                footprint_extent(2, n, fp.right_y, fp.half_width));
        }

        // The plot: drawn, then saved as the plot data file.
        const plot::PlotData pd = plot_data(input, fp, summary, plot_level, extent_x, extent_y);
        plot::PlotExtras extras;
        extras.chem_name = rs.chem_name;
        extras.max_hazard_distance = summary.max_hazard_distance;
        extras.truncation_flag = fp.truncation_flag;
        extras.model_options = model::option_words(input.switches);
        // The Enter wait reads the console's next line; scrmgr hears that the map is up.
        PictureWaitBuf wait_buf(con.in, io::case_output_path(plot::kPictureName));
        std::istream wait_in(&wait_buf);
        extras.keyboard = &wait_in;
        extras.console = &con.out;   // and its prompt goes to the console
        plot::dsplt(pd, extras);

        message(con, "WRITING CALCULATED VALUES TO FILES");
        plot::write_plot_file(pd);
        // RESULT.json after the plot data file, so it is never the older of the two.
        result.release_mode = rs.release_mode;
        result.level = (rs.release_mode == 2 ? plume : puff).level;
        result.level_source = lim.new_limit > 0.0    ? LevelSource::NewLimit
                              : rs.contour_kind == 1 ? LevelSource::Deck
                              : rs.conc_level == 0.0 ? LevelSource::ChemicalDefault
                                                     : LevelSource::Deck;
        result.summary = summary;
        result.grid = &grid;
        result.table = rs.release_mode == 2 ? &plume : &puff;
        result.footprint = &fp;
        result.model_options = model::option_words(input.switches);
        write_result_file(result);
        message(con, " ");

        // The limit record of the dialogue; the cloud time is that of the
        // last row of the cloud history, in minutes.
        lim.cloud_minutes = (grid.n >= 1 && grid.n <= model::kRows) ? grid.at(grid.n, model::kColTime) / 60.0 : 0.0;
        lim.conc_limit = conc_level;
        lim.dose_limit = rs.dose_level;
        lim.limit_kind = rs.contour_kind;

        // The end-of-run dialogue, and where the run goes on.
        end_of_run_dialogue(con, rs, ds, lim, rs.wind_mode);
        // Once the console's input has ended no answer can ask for more: the
        // run ends, whatever the dialogue left behind.
        if (!ds.repeat_requested || con.closed) entry = Entry::End;
        else if (ds.limit_changed) entry = Entry::Contour;
        else if (ds.wind_toggled || ds.time_changed) entry = Entry::Wind;
        else entry = Entry::Plot;
    }

    // The rerun batch file.
    write_rerun_batch(rs, ds);
    con.out.flush();
    return 0;
}

int dispmod_main(Console& con, std::ostream& err) {
    io::ignore_file_size_signal();  // a write past the size limit is a write error naming the file
    try {
        return run_dispmod(con);
    } catch (const io::FileError& e) {
        con.out.flush();
        err << "dispmod: " << e.what() << '\n';
        return io::kFileErrorStatus;
    } catch (const io::NonFiniteError& e) {
        con.out.flush();
        err << "dispmod: " << e.what() << '\n';
        return io::kNonFiniteStatus;
    } catch (const plot::GraphicsModeError&) {
        con.out.flush();
        err << "ERROR: cannot set graphics mode\n";
        return plot::kGraphicsErrorStatus;
    }
}

}  // namespace run
