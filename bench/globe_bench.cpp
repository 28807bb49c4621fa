// globe_bench.cpp - the plasma globe's costs: building the sphere tables once,
// and per frame the plasma, the sphere draw and the two together.
// Run: build/bin/globe_bench
#include <globe/pc.h>
#include <globe/plasma.h>
#include <globe/sphere.h>

#include <benchmark/benchmark.h>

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

void render_plasma_frame(benchmark::State& state)
{
    for (auto _ : state) {
        render_plasma();
        benchmark::DoNotOptimize(texture[100]);
    }
}
BENCHMARK(render_plasma_frame);

// The baseline: the plasma as written down, six look-ups per texel.
void render_plasma_six_lookups(benchmark::State& state)
{
    for (auto _ : state) {
        uint8_t* t = texture;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 255; ++x)
                *t++ = uint8_t(wave_table[uint8_t(phase1 + x)] + wave_table[uint8_t(phase2 + 4 * x)] +
                               wave_table[uint8_t(phase3 + 3 * y)] + wave_table[uint8_t(phase4 + 2 * y)] -
                               wave_table[y] - wave_table[x]);
        benchmark::DoNotOptimize(texture[100]);
    }
}
BENCHMARK(render_plasma_six_lookups);

void sphere_draw_frame(benchmark::State& state)
{
    int16_t phase = 0;
    for (auto _ : state) {
        sphere_draw(map, texture, phase);
        phase = int16_t((phase + 1) % 255);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(sphere_draw_frame);

void whole_frame(benchmark::State& state)
{
    int16_t phase = 120;
    for (auto _ : state) {
        render_plasma();
        advance_plasma();
        phase = int16_t((phase + 1) % 255);
        sphere_draw(map, texture, phase);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(whole_frame);
}
