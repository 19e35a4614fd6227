// One CLUDCC call per cloud for the chemical-specific models: nitrogen
// tetroxide into humid air, hydrogen fluoride condensing an aqueous aerosol
// (two-phase search) and into dry air (vapour-only search after the two-phase
// one gives up), and cold fluorine freezing the air's water. These models
// read no property file.
#include <benchmark/benchmark.h>

#include "props/store.h"
#include "thermo/cloudstate.h"

namespace {

struct ChemCloud {
    const char* code;
    double mch, liquid_fraction, release_temp, air_mass, ta, rel_humidity, heat_added;
};

void run_chem_cludcc(benchmark::State& state, const ChemCloud& c) {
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
    thermo::CLUDCC(ctx, cs);
    if (cs.cloud_density <= 0.0) state.SkipWithError("no result");
    for (auto _ : state) {
        thermo::CLUDCC(ctx, cs);
        benchmark::DoNotOptimize(cs.cloud_density);
    }
}

void BM_CludccNoxHumid(benchmark::State& state) {
    run_chem_cludcc(state, {"NOX", 1.0, 0.0, 294.3, 10.0, 293.15, 50.0, 0.0});
}
void BM_CludccHfTwoPhase(benchmark::State& state) {
    run_chem_cludcc(state, {"HFX", 1.0, 0.5, 292.7, 10.0, 298.15, 50.0, 0.0});
}
void BM_CludccHfVapourOnly(benchmark::State& state) {
    run_chem_cludcc(state, {"HFX", 1.0, 0.5, 292.7, 10.0, 298.15, 0.0, 0.0});
}
void BM_CludccFluorineIce(benchmark::State& state) {
    run_chem_cludcc(state, {"FXX", 1.0, 0.0, 85.0, 1.0, 298.15, 50.0, 0.0});
}

BENCHMARK(BM_CludccNoxHumid);
BENCHMARK(BM_CludccHfTwoPhase);
BENCHMARK(BM_CludccHfVapourOnly);
BENCHMARK(BM_CludccFluorineIce);

}  // namespace
