// One CLUDCC call per cloud: the generic mixture model with chlorine (a dense
// cold puff that condenses chlorine and freezes water, and a dilute warm one
// that stays vapour) and the ammonia model (an aerosol-forming cloud). The
// property store stays loaded between calls, as during a run.
#include <benchmark/benchmark.h>

#include "props/store.h"
#include "thermo/cloudstate.h"

namespace {

struct Cloud {
    const char* code;
    double mch, liquid_fraction, release_temp, air_mass, ta, rel_humidity, heat_added;
};

void run_cludcc(benchmark::State& state, const Cloud& c) {
    props::PropertyStore store;
    thermo::ThermoContext ctx{store};
    thermo::CloudState cs;
    cs.code = c.code;
    cs.mch = c.mch;
    cs.liquid_fraction = c.liquid_fraction;
    cs.release_temp = c.release_temp;
    cs.air_mass = c.air_mass;
    cs.ta = c.ta;
    cs.rel_humidity = c.rel_humidity;
    cs.heat_added = c.heat_added;
    thermo::CLUDCC(ctx, cs);  // loads the property file
    if (cs.cloud_density <= 0.0) state.SkipWithError("no result");
    for (auto _ : state) {
        thermo::CLUDCC(ctx, cs);
        benchmark::DoNotOptimize(cs.cloud_density);
    }
}

void BM_CludccChlorineDenseCold(benchmark::State& state) {
    run_cludcc(state, {"CLX", 1000.0, 0.8, 239.2, 1000.0, 293.15, 70.0, 0.0});
}
void BM_CludccChlorineDilute(benchmark::State& state) {
    run_cludcc(state, {"CLX", 1.0, 0.0, 239.2, 1000.0, 293.15, 50.0, 0.0});
}
void BM_CludccAmmoniaAerosol(benchmark::State& state) {
    run_cludcc(state, {"AMA", 100.0, 0.5, 239.7, 100.0, 293.15, 80.0, 0.0});
}

BENCHMARK(BM_CludccChlorineDenseCold);
BENCHMARK(BM_CludccChlorineDilute);
BENCHMARK(BM_CludccAmmoniaAerosol);

}  // namespace
