// Target: a chemical's property file (read as FUZPROP.DAT) and the property
// functions over it.
#include <memory>

#include "io/records.h"
#include "props/store.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::enter_case_folder();
    fuzz::put("FUZPROP.DAT", std::string_view(reinterpret_cast<const char*>(data), size));
    auto store = std::make_unique<props::PropertyStore>();
    const std::string code = "FUZ";
    try {
        props::PROPRD(*store, code);
        for (double t : {150.0, 239.0, 293.15, 400.0}) {
            props::HLIQ(*store, code, t);
            props::DHVAP(*store, code, t);
            props::HVAP(*store, code, t);
            props::RHOLIQ(*store, code, t);
            props::PVAP(*store, code, t);
        }
        props::TSAT(*store, code, 101325.0);
        props::CHMMW(*store, code);
        props::CHMTC(*store, code);
        props::CHMPC(*store, code);
        props::CHMTF(*store, code);
        props::CHMHF(*store, code);
        props::CHMLOC(*store, code);
        props::CHMNAM(*store, code);
    } catch (const io::FileError&) {
    }
    return 0;
}
