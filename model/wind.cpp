// STUB: placeholder until the wind step is built.
#include "model/wind.h"
namespace model {
void wind_meander(WindTable&, std::int32_t, const FootprintTable&, double, double, FootprintArrays&) {}
void wind_adjust(const FootprintTable&, double, double, double, FootprintArrays&) {}
}  // namespace model
