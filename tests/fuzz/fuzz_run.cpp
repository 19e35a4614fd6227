// Target: a whole dispmod run in process on a deck (the input is DISP.INP),
// with the shipped WINDIR.DAT and case.dat, Enter at the plot and the console
// closed after it. After an exit status of 0 no result file may show a value
// that is not a number.
#include <sstream>

#include "run/dispmod.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::enter_case_folder();
    fuzz::clear_case_folder();
    fuzz::copy_data("WINDIR.DAT");
    fuzz::copy_data("case.dat");
    fuzz::put("DISP.INP", std::string_view(reinterpret_cast<const char*>(data), size));
    std::istringstream in("\n\n\n");
    std::ostringstream out, err;
    run::Console con{in, out};
    const int status = run::dispmod_main(con, err);
    if (status == 0) {
        for (const char* name : {"TSTDSPLT.DAT", "XXSAVEXX.OUT", "xxsavexx.out", "CD.OUT"}) {
            if (fuzz::fs::exists(name) && fuzz::shows_non_finite(fuzz::get(name))) {
                std::fprintf(stderr, "non-finite value in %s after exit status 0\n", name);
                std::abort();
            }
        }
    }
    return 0;
}
