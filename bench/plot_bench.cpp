// One hazard plot: drawing, the PNG picture of the screen and an ended Enter
// wait, for a 40-row plume outline with its fill and for a 40-row puff path.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>

#include "plot/dsplt.h"

namespace {

namespace fs = std::filesystem;

struct Footprint {
    plot::Row x1{}, y1{}, x2{}, y2{}, hw{}, rt{};
    double ex = 0.0, ey = 0.0;
    int n = 40;
};

Footprint make_footprint(bool plume) {
    Footprint f;
    for (int i = 0; i < f.n; ++i) {
        const double d = 60.0 * (i + 1), th = 0.5;
        const double w = 150.0 * std::sin(M_PI * (i + 1) / f.n) + 5.0;
        const double cx = d * std::cos(th), cy = d * std::sin(th);
        f.x1[i] = plume ? cx - w * std::sin(th) : cx;
        f.y1[i] = plume ? cy + w * std::cos(th) : cy;
        f.x2[i] = plume ? cx + w * std::sin(th) : cx;
        f.y2[i] = plume ? cy - w * std::cos(th) : cy;
        f.hw[i] = plume ? w : 20.0 + 2.0 * i;
        f.rt[i] = 15.0 * (i + 1);
        f.ex = std::max(f.ex, plume ? std::max(std::fabs(f.x1[i]), std::fabs(f.x2[i])) : std::fabs(cx) + f.hw[i]);
        f.ey = std::max(f.ey, plume ? std::max(std::fabs(f.y1[i]), std::fabs(f.y2[i])) : std::fabs(cy) + f.hw[i]);
    }
    return f;
}

void run(benchmark::State& state, bool plume) {
    const fs::path old = fs::current_path();
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("plot_bench_" + std::to_string(rd()));
    fs::create_directories(dir);
    fs::current_path(dir);
    const Footprint f = make_footprint(plume);
    std::istringstream keyboard;  // ended: the wait goes on at once
    plot::PlotExtras extras{"CHLORINE", 2500.0, 0.0, &keyboard, nullptr, ""};
    plot::PlotData d;
    d.chem_code = "CLX";
    d.release = plume ? plot::ReleaseKind::Plume : plot::ReleaseKind::Puff;
    d.amount = plume ? 12.5 : 5000.0;
    d.plot_level = 25.0;
    d.wind_speed = 3.5;
    d.extent_x = f.ex;
    d.extent_y = f.ey;
    d.n = f.n;
    d.fp.left_x = d.fp.centre_x = f.x1;
    d.fp.left_y = d.fp.centre_y = f.y1;
    d.fp.right_x = f.x2;
    d.fp.right_y = f.y2;
    d.fp.half_width = f.hw;
    d.fp.row_time = f.rt;
    for (auto _ : state) plot::dsplt(d, extras);
    fs::current_path(old);
    fs::remove_all(dir);
}

void BM_DspltPlumeWithPng(benchmark::State& state) { run(state, true); }
void BM_DspltPuffWithPng(benchmark::State& state) { run(state, false); }

}  // namespace

BENCHMARK(BM_DspltPlumeWithPng)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DspltPuffWithPng)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
