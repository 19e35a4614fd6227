// The whole dispersion step (model::disperse: grid, ambient air, integrator,
// ppm, pre-travel) of the chlorine example cases: a 1 tonne puff and a
// 5 kg/s plume, both flashing 82 % liquid at 239.2 K into air at 293.2 K,
// 70 % relative humidity, neutral stability. The property file is loaded by
// the first iteration and stays in the store, as it does in a run.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/bench_cases.h"
#include "model/driver.h"
#include "model/grid.h"
#include "props/store.h"
#include "thermo/cloudstate.h"

namespace {

struct Case {
    props::PropertyStore store;
    model::ModelInput in;
    model::TrackGrid grid;

    explicit Case(std::int32_t mode) {
        props::PROPIN(store);
        in = bench::neutral_input("CLX", mode, mode == 1 ? 3.0 : 2.0, mode == 1 ? 0.267 : 0.18, mode == 1 ? 10.0 : 3.0);
        model::Source& src = in.source;
        src.amount = mode == 1 ? 1000.0 : 5.0;
        src.release_temp = 239.2;
        src.liquid_fraction = 0.82;
        src.initial_air = mode == 1 ? 500.0 : 2.5;
        src.initial_radius = mode == 1 ? 10.0 : 3.0;
    }
};

void run_case(benchmark::State& state, std::int32_t mode) {
    Case c(mode);
    thermo::ThermoContext ctx{c.store, c.in.atmosphere.pressure, 0.0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(model::disperse(ctx, c.in, c.grid));
        benchmark::DoNotOptimize(c.grid.g.data());
        benchmark::ClobberMemory();
    }
    state.counters["rows"] = c.grid.n;
    state.counters["transition_row"] = c.grid.at(1, 3);
}

void BM_DispersionChlorinePuff(benchmark::State& state) { run_case(state, 1); }
void BM_DispersionChlorinePlume(benchmark::State& state) { run_case(state, 2); }

}  // namespace

BENCHMARK(BM_DispersionChlorinePuff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DispersionChlorinePlume)->Unit(benchmark::kMicrosecond);
