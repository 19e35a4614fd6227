// A whole plume run (model::disperse, release mode 2) of each chemical with a
// cloud model of its own: ammonia, nitrogen tetroxide, hydrogen fluoride and
// fluorine, 5 kg/s released at about their boiling points into air at
// 293.2 K, 70 % relative humidity, neutral stability, 2 m/s. The level of
// concern is the chemical's default (deck value 0.0).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/bench_cases.h"
#include "model/driver.h"
#include "model/grid.h"
#include "props/store.h"
#include "thermo/cloudstate.h"

namespace {

struct Release {
    const char* code;
    double temp_k;           // release temperature
    double liquid_fraction;  // at release
};

void plume_run(benchmark::State& state, const Release& r) {
    props::PropertyStore store;
    props::PROPIN(store);
    // Each chemical at its own default level of concern.
    model::ModelInput in =
        bench::neutral_input(r.code, 2, 2.0, 0.18, model::level_of_concern_default(store, r.code, 0.0));
    in.source.amount = 5.0;
    in.source.release_temp = r.temp_k;
    in.source.liquid_fraction = r.liquid_fraction;
    in.source.initial_air = 2.5;
    in.source.initial_radius = 3.0;
    model::TrackGrid grid;
    thermo::ThermoContext ctx{store, in.atmosphere.pressure, 0.0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(model::disperse(ctx, in, grid));
        benchmark::DoNotOptimize(grid.g.data());
        benchmark::ClobberMemory();
    }
    state.counters["rows"] = grid.n;
    state.counters["transition_row"] = grid.at(1, 3);
}

void BM_PlumeAmmonia(benchmark::State& s) { plume_run(s, {"AMA", 239.7, 0.8}); }
void BM_PlumeNitrogenTetroxide(benchmark::State& s) { plume_run(s, {"NOX", 294.3, 0.9}); }
void BM_PlumeHydrogenFluoride(benchmark::State& s) { plume_run(s, {"HFX", 292.7, 0.9}); }
void BM_PlumeFluorine(benchmark::State& s) { plume_run(s, {"FXX", 85.0, 0.0}); }

}  // namespace

BENCHMARK(BM_PlumeAmmonia)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlumeNitrogenTetroxide)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlumeHydrogenFluoride)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlumeFluorine)->Unit(benchmark::kMicrosecond);
