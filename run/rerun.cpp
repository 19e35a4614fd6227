// The rerun batch file RERUN.BAT and the one-character answer file
// repeat.dat, left behind for what runs after dispmod.
#include <string>

#include "io/records.h"
#include "run/dialogue.h"

namespace run {

void write_rerun_batch(const RunState& rs, const DialogueState& ds) {
    const bool save = ds.save_requested == 1;
    const std::string data = io::pad(ds.data_file_name, 12);
    const std::string plot = io::pad(ds.plot_file_name, 12);
    // Command lines, built before any file is opened (fixed columns: the
    // name fills columns 14-25 of a guard and 19-30 of a copy line).
    const std::string data_guard = "IF NOT EXIST " + data + " GOTO OUTOK";         // 36
    const std::string data_copy = "COPY XXSAVEXX.OUT " + data + " > RUN.OUT";       // 40
    const std::string plot_guard = "IF NOT EXIST " + plot + " GOTO PLTOK";         // 36
    const std::string plot_copy = "COPY TSTDSPLT.DAT " + plot + " > RUN.OUT";       // 40

    if (rs.deck_status == 0) {
        io::TextOut rep;
        io::open_out(rep, io::case_output_path("repeat.dat"), "repeat.dat");
        io::write_line(rep, io::fmt_A(ds.rerun_answer, 1));
        io::close_out(rep);
    }

    io::TextOut bat;
    io::open_out(bat, io::case_output_path("RERUN.BAT"), "RERUN.BAT");
    const auto free_line = [&](const std::string& text) { io::write_free(bat, {text}); };
    free_line("ECHO OFF");
    if (save) {
        if (!ds.replace_confirmed) {
            io::write_line(bat, io::fmt_A(data_guard, 36));
            io::write_line(bat, " " + io::fmt_A("ECHO  " + data + " already exists, file will be saved as XXXXXXXX.DAT", 69));
            free_line("PAUSE");
            free_line("COPY XXSAVEXX.OUT XXXXXXXX.DAT > RUN.OUT");
            free_line("GOTO PLT");
            free_line(":OUTOK");
        }
        io::write_line(bat, io::fmt_A(data_copy, 40));
        if (!ds.replace_confirmed) {
            free_line(":PLT");
            io::write_line(bat, io::fmt_A(plot_guard, 36));
            io::write_line(bat, " " + io::fmt_A("ECHO  " + plot + " already exists, file will be saved as XXXXXXXX.PLT", 69));
            free_line("PAUSE");
            free_line("COPY TSTDSPLT.DAT XXXXXXXX.PLT > RUN.OUT");
            free_line("GOTO NEXT");
            free_line(":PLTOK");
        }
        io::write_line(bat, io::fmt_A(plot_copy, 40));
        free_line(":NEXT");
    }
    if (ds.rerun_answer == "Y" || ds.rerun_answer == "y") {
        free_line("ZEPH");
    } else {
        free_line("ERASE DISP.INP  > RUN.OUT");
        free_line("ERASE TSTDSPLT.DAT > RUN.OUT");
        free_line("ERASE XXSAVEXX.OUT > RUN.OUT");
        free_line("ZEPH CLEAN      > RUN.OUT");
        free_line("ERASE RUN.OUT");
        free_line("CLS");
    }
    io::close_out(bat);
}

}  // namespace run
