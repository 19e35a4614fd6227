// Dose accumulation on a full track grid (N = 100 rows): N x 17 x N
// receptor-row evaluations per pass.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "model/dose.h"
#include "model/grid.h"

namespace {

constexpr std::array<double, 16> kOffsets = {0.1,  0.3,  0.6,   1.0,   1.5,   2.0,   2.5,    5.0,
                                             10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 5000.0};

// A cloud of 100 rows: dense up to row 40 (growing radius and height), then
// passive rows with Gaussian crosswind profiles, concentrations in ppm.
model::TrackGrid full_grid() {
    model::TrackGrid g;
    const int n = model::kRows, i0 = 40;
    g.n = n;
    g.at(1, 1) = -1.0;
    g.at(1, 2) = n;
    g.at(1, 3) = i0;
    g.at(1, 4) = 1.0;
    for (int k = 0; k < 16; ++k) g.at(1, 9 + k) = g.at(1, 25 + k) = kOffsets[static_cast<std::size_t>(k)];
    for (int i = 2; i <= n; ++i) {
        const double s = i - 1.0;
        g.at(i, 1) = 5.0 * s * s;          // s
        g.at(i, 2) = 20.0 * s * s;         // m
        g.at(i, 3) = 4.0;                  // m/s
        g.at(i, 4) = 1.0e5 / (s * s);      // ppm
        g.at(i, 5) = i <= i0 ? 10.0 + 5.0 * s : 0.0;
        g.at(i, 6) = i <= i0 ? 1.0 + 0.2 * s : 0.0;
        const double sig = 0.5 + 0.05 * s;  // crosswind spread, units of the scale
        for (int k = 0; k < 16; ++k) {
            const double eta = kOffsets[static_cast<std::size_t>(k)];
            g.at(i, 9 + k) = g.at(i, 4) * std::exp(-eta * eta / (2.0 * sig * sig));
        }
    }
    return g;
}

void run_dose(benchmark::State& state, std::array<std::int32_t, 4> options) {
    const model::TrackGrid base = full_grid();
    model::TrackGrid g = base;
    for (auto _ : state) {
        g = base;  // doses start at 0.0 on every run
        model::accumulate_dose(options, g);
        benchmark::DoNotOptimize(g.g.data());
        benchmark::ClobberMemory();
    }
}

void BM_DoseBothPasses(benchmark::State& state) { run_dose(state, {1, 1, 1, 1}); }
void BM_DoseRadiusPass(benchmark::State& state) { run_dose(state, {1, 0, 1, 0}); }

}  // namespace

BENCHMARK(BM_DoseBothPasses)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DoseRadiusPass)->Unit(benchmark::kMicrosecond);
