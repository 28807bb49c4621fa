// SPDX-License-Identifier: MIT
// globe_bench.cpp - the plasma globe's costs: building the sphere tables once,
// and per frame the plasma, the sphere draw and the two together, with the
// loops of each vector set this processor has, beside the plain loops and
// the straight transcription (the plasma's six look-ups per texel, the draw
// one pixel at a time from the tables), all measured in the same run; a
// table of the ratios follows the timings.
// Run: build/bin/globe_bench [--benchmark_repetitions=5 ...]
#include <globe/pc.h>
#include <globe/plasma.h>
#include <globe/sphere.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {
struct Setup {
    Setup()
    {
        texture = pc_segment_alloc();
        build_wave();
        init_jitter();
        render_plasma();
    }
} setup;

const SphereMap map = sphere_build(255, 60);

// The plasma as written down, six look-ups per texel. The phases, the table
// and the texture pointer are local copies: stored through the global
// texture pointer, every byte written might change them, and the compiler
// would load them again for every texel, which is no cost of the method.
void plasma_six_lookups()
{
    const uint8_t p1 = phase1, p2 = phase2, p3 = phase3, p4 = phase4;
    const uint8_t* const wave = wave_table;
    uint8_t* t = texture;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 255; ++x)
            *t++ = uint8_t(wave[uint8_t(p1 + x)] + wave[uint8_t(p2 + 4 * x)] + wave[uint8_t(p3 + 3 * y)] +
                           wave[uint8_t(p4 + 2 * y)] - wave[y] - wave[x]);
}

// The draw as written down: for each column distance, a pixel to the right
// and one to the left of the row's centre, read through the tables.
void sphere_draw_straight(const SphereMap& m, const uint8_t* tex, int16_t phase)
{
    uint8_t* screen = pc_vram();
    for (int i = 0; i < m.rows && i < 200; ++i) {
        uint16_t base = uint16_t(m.row_start[i] + phase);
        for (int k = 0; k < m.half_width[i]; ++k) {
            uint16_t v = uint16_t(m.offset[i][k]);
            int right = 320 * i + 160 + k, left = 320 * i + 160 - k;
            if (right < 64000) screen[right] = tex[uint16_t(base + v)];
            screen[left] = tex[uint16_t(base - v)];
        }
    }
}

void sphere_build_plasma(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(sphere_build(255, 60));
}
BENCHMARK(sphere_build_plasma);

void sphere_build_full_screen(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(sphere_build(320, 200));
}
BENCHMARK(sphere_build_full_screen);

// What one case measures: the plasma, the draw, or plasmaglobe's frame loop
// (the plasma, its phases moved on, the draw).
enum class Work { plasma, draw, frame };

// One case: `work` with the loops of `vector`, or else (`straight`) as
// written down.
void measure(benchmark::State& state, Work work, PcVector vector, bool straight)
{
    if (!straight && !pc_vector_use(vector)) {
        state.SkipWithError((std::string("this processor has no ") + pc_vector_name(vector)).c_str());
        return;
    }
    void (*plasma)() = straight ? plasma_six_lookups : render_plasma;
    void (*draw)(const SphereMap&, const uint8_t*, int16_t) = straight ? sphere_draw_straight : sphere_draw;
    int16_t phase = 120;
    for (auto _ : state) {
        if (work != Work::draw) plasma();
        if (work == Work::frame) advance_plasma();
        phase = int16_t((phase + 1) % 255);
        if (work != Work::plasma) draw(map, texture, phase);
        benchmark::ClobberMemory();
    }
}

const char* work_name(Work work)
{
    return work == Work::plasma ? "render_plasma" : work == Work::draw ? "sphere_draw" : "whole_frame";
}

// Every case, as work/loops: each vector set's, then "straight".
void register_cases()
{
    for (Work work : {Work::plasma, Work::draw, Work::frame}) {
        for (PcVector vector : pc_vectors)
            benchmark::RegisterBenchmark((std::string(work_name(work)) + "/" + pc_vector_name(vector)).c_str(),
                                         measure, work, vector, false);
        benchmark::RegisterBenchmark((std::string(work_name(work)) + "/straight").c_str(), measure, work,
                                     PcVector::off, true);
    }
}

// Whether a case was skipped: Google Benchmark 1.8 and later say so in
// `skipped`, earlier versions in `error_occurred`.
template <class R> bool was_skipped(const R& run)
{
    if constexpr (requires { run.skipped; })
        return run.skipped != decltype(run.skipped){};
    else
        return run.error_occurred;
}

// The console's report, keeping each case's time a frame (the median of
// repetitions when there are several) for the ratios.
class Ratios : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (was_skipped(run)) continue;
            bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (single || run.aggregate_name == "median") ns[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    // Each work with each vector set: its time, and how many times faster
    // than the plain loops and than the straight transcription it is.
    void print_table() const
    {
        std::printf("\n%-14s %-11s %10s %9s %11s\n", "work", "loops", "ns", "x plain", "x straight");
        for (Work work : {Work::plasma, Work::draw, Work::frame}) {
            std::string name = work_name(work);
            double plain = time(name + "/off"), straight = time(name + "/straight");
            for (PcVector vector : pc_vectors) {
                double t = time(name + "/" + pc_vector_name(vector));
                if (t > 0)
                    std::printf("%-14s %-11s %10.0f %9s %11s\n", name.c_str(), pc_vector_name(vector), t,
                                ratio(plain, t).c_str(), ratio(straight, t).c_str());
            }
        }
    }

private:
    // How many times `t` goes into `baseline`; "-" when either was not run.
    static std::string ratio(double baseline, double t)
    {
        char text[32] = "-";
        if (baseline > 0 && t > 0) std::snprintf(text, sizeof text, "%.2f", baseline / t);
        return text;
    }
    double time(const std::string& name) const
    {
        auto it = ns.find(name);
        return it == ns.end() ? 0 : it->second;
    }
    std::map<std::string, double> ns;
};
}

int main(int argc, char** argv)
{
    register_cases();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Ratios report;
    benchmark::RunSpecifiedBenchmarks(&report);
    report.print_table();
    benchmark::Shutdown();
    return 0;
}
