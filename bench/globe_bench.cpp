// SPDX-License-Identifier: MIT
// globe_bench.cpp - the plasma globe's costs: building the sphere tables once,
// and per frame the plasma, the sphere draw and the two together, each
// beside its straight transcription (the plasma's six look-ups per texel,
// the draw one pixel at a time from the tables), measured in the same run.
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

void render_plasma_frame(benchmark::State& state)
{
    for (auto _ : state) {
        render_plasma();
        benchmark::DoNotOptimize(texture[100]);
    }
}
BENCHMARK(render_plasma_frame);

void render_plasma_six_lookups(benchmark::State& state)
{
    for (auto _ : state) {
        plasma_six_lookups();
        benchmark::DoNotOptimize(texture[100]);
    }
}
BENCHMARK(render_plasma_six_lookups);

// The sphere draw alone, ours and as written down.
void sphere_draw_of(benchmark::State& state, void (*draw)(const SphereMap&, const uint8_t*, int16_t))
{
    int16_t phase = 0;
    for (auto _ : state) {
        draw(map, texture, phase);
        phase = int16_t((phase + 1) % 255);
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(sphere_draw_of, ours, sphere_draw);
BENCHMARK_CAPTURE(sphere_draw_of, straight, sphere_draw_straight);

// plasmaglobe's frame loop: the plasma, its phases moved on, the draw;
// ours, and as written down (six look-ups, the straight draw).
void whole_frame_of(benchmark::State& state, void (*plasma)(), void (*draw)(const SphereMap&, const uint8_t*, int16_t))
{
    int16_t phase = 120;
    for (auto _ : state) {
        plasma();
        advance_plasma();
        phase = int16_t((phase + 1) % 255);
        draw(map, texture, phase);
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(whole_frame_of, ours, render_plasma, sphere_draw);
BENCHMARK_CAPTURE(whole_frame_of, straight, plasma_six_lookups, sphere_draw_straight);
}
