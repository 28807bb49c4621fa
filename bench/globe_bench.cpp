// SPDX-License-Identifier: MIT
// globe_bench.cpp - the plasma globe's costs: building the sphere tables once,
// and per frame the plasma, the sphere draw and the two together, with the
// loops of each vector set this processor has, beside the plain loops and
// the straight transcription (straight.h), all measured in the same run; a
// table of the ratios follows the timings. Then, each set taken in turns
// for --rounds rounds (7; 0 for none), the sphere draw across texture
// widths and plasmaglobe itself beside its frame (globe_bench.h).
// Run: build/bin/globe_bench [--rounds=N] [--benchmark_repetitions=5 ...]
#include "globe_bench.h"
#include "medians.h"
#include "straight.h"

#include <globe/pc.h>
#include <globe/plasma.h>
#include <globe/sphere.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The console's report, keeping each case's time a frame (the median of
// repetitions when there are several) for the ratios.
class Ratios : public Medians {
public:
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
    double time(const std::string& name) const { return times(name).median; }
};

// Takes --rounds=N out of the arguments: the rounds of the parts measured
// in turns.
int take_rounds(int* argc, char** argv)
{
    int rounds = 7;
    int kept = 1;
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::atoi(argv[i] + 9);
        else argv[kept++] = argv[i];
    *argc = kept;
    return rounds;
}
}

int main(int argc, char** argv)
{
    const int rounds = take_rounds(&argc, argv);
    register_cases();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Ratios report;
    benchmark::RunSpecifiedBenchmarks(&report);
    report.print_table();
    if (rounds > 0) {
        sphere_widths_report(rounds);
        program_frames_report(rounds);
    }
    benchmark::Shutdown();
    return 0;
}
