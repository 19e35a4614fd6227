// Target: the start-up files UNITsi.DAT, UNITS.DAT and crashflg.dat (three
// parts of the input, in that order, separated by a line "--").
#include <memory>

#include "io/records.h"
#include "props/store.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::enter_case_folder();
    const auto p = fuzz::parts(data, size, 3);
    fuzz::put("UNITsi.DAT", p[0]);
    fuzz::put("UNITS.DAT", p[1]);
    fuzz::put("crashflg.dat", p[2]);
    auto store = std::make_unique<props::PropertyStore>();
    try {
        props::PROPIN(*store);
    } catch (const io::FileError&) {
    }
    return 0;
}
