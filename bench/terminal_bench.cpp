// SPDX-License-Identifier: MIT
// terminal_bench.cpp - what a frame costs the terminal display, as it turns
// rawglobe's Earth: the cells (256 colours, 16, true colour) at 80 x 24 and
// 200 x 60 cells, only what changed made again; the sixel and kitty images
// of the cells over the globe, at 80 x 24 and 200 x 60 cells of 9 x 18
// pixels; and the colours worked out once for each palette.
// Run: build/bin/terminal_bench
#include "sharp_scale.h"
#include "terminal/terminal_cells.h"
#include "terminal/terminal_colours.h"
#include "terminal/terminal_graphics.h"
#include "terminal/terminal_kitty.h"
#include "terminal/terminal_sixel.h"
#include "display.h"

#include <globe/palette.h>
#include <globe/pc.h>
#include <globe/raw.h>
#include <globe/sphere.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// rawglobe's frames, one for each turn of the Earth, and its DAC.
struct Earth {
    std::vector<std::vector<uint8_t>> frames;
    uint8_t dac[768];
    Earth()
    {
        int16_t w = 0, h = 0;
        uint8_t* texture = load_raw(GLOBE_SOURCE_DIR "/assets/earth.raw", &w, &h);
        Rgb* palette = load_pal(GLOBE_SOURCE_DIR "/assets/earth.pal");
        std::memcpy(dac, palette, sizeof dac);
        SphereMap map = sphere_build(w, h);
        std::vector<uint8_t> screen(64000, 0);
        for (int16_t phase = 0; phase < w; phase = int16_t(phase + 1)) {
            std::memset(pc_vram(), 0, 64000);
            sphere_draw(map, texture, phase);
            frames.emplace_back(pc_vram(), pc_vram() + 64000);
        }
    }
};
const Earth& earth()
{
    static const Earth e;
    return e;
}

ChafaTermInfo* xterm_info()
{
    gchar* envp[] = {const_cast<gchar*>("TERM=xterm-256color"), nullptr};
    return chafa_term_db_detect(chafa_term_db_get_default(), envp);
}

// The Earth's frames in turn, each with the one before it.
struct Step {
    const uint8_t* was;
    const uint8_t* now;
};
Step step(size_t* at)
{
    const auto& frames = earth().frames;
    const uint8_t* was = frames[*at].data();
    *at = (*at + 1) % frames.size();
    return {was, frames[*at].data()};
}

// One frame of cells: what changed since the last, made again and sent.
void cells_frame(benchmark::State& state, ChafaCanvasMode mode)
{
    const int cols = int(state.range(0)), rows = int(state.range(1));
    ChafaTermInfo* info = xterm_info();
    gint w = cols, h = rows;
    chafa_calc_canvas_geometry(320, 240, &w, &h, 0.5f, TRUE, FALSE);
    terminal_cells_layout(info, mode, w, h, (cols - w) / 2, (rows - h) / 2);
    TerminalColours colours;
    terminal_colours_make(earth().dac, mode, &colours);
    size_t at = 0;
    std::string out;
    for (auto _ : state) {
        Step f = step(&at);
        ScaleRect changed = frame_changed_rect(f.now, f.was, nullptr);
        out.clear();
        terminal_cells_draw(f.now, colours, changed, out);
        benchmark::DoNotOptimize(out.data());
    }
    terminal_cells_end();
    chafa_term_info_unref(info);
}
BENCHMARK_CAPTURE(cells_frame, colours_256, CHAFA_CANVAS_MODE_INDEXED_240)->Args({80, 24})->Args({200, 60});
BENCHMARK_CAPTURE(cells_frame, colours_16, CHAFA_CANVAS_MODE_INDEXED_16)->Args({200, 60});
BENCHMARK_CAPTURE(cells_frame, true_colour, CHAFA_CANVAS_MODE_TRUECOLOR)->Args({80, 24})->Args({200, 60});

// One sixel or kitty image of the cells over what changed.
void graphics_frame(benchmark::State& state, bool kitty)
{
    GraphicsLayout g = terminal_graphics_lay_out(int(state.range(0)), int(state.range(1)), 9, 18);
    uint32_t colour[256];
    display_colours(earth().dac, colour);
    size_t at = 0;
    std::string out;
    for (auto _ : state) {
        Step f = step(&at);
        out.clear();
        ScaleRect cells = terminal_graphics_cells(g, frame_changed_rect(f.now, f.was, nullptr));
        if (kitty) terminal_kitty_image(g, cells, 2, f.now, colour, out);
        else terminal_sixel_image(g, cells, f.now, earth().dac, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(out.size());
}
BENCHMARK_CAPTURE(graphics_frame, sixel, false)->Args({80, 24})->Args({200, 60});
BENCHMARK_CAPTURE(graphics_frame, kitty, true)->Args({80, 24})->Args({200, 60});

// The colours for a new palette.
void colours_for_a_palette(benchmark::State& state, ChafaCanvasMode mode)
{
    TerminalColours colours;
    for (auto _ : state) {
        terminal_colours_make(earth().dac, mode, &colours);
        benchmark::DoNotOptimize(colours.share);
    }
}
BENCHMARK_CAPTURE(colours_for_a_palette, colours_256, CHAFA_CANVAS_MODE_INDEXED_240);
BENCHMARK_CAPTURE(colours_for_a_palette, colours_16, CHAFA_CANVAS_MODE_INDEXED_16);
}
