// SPDX-License-Identifier: MIT
// capture_bench.cpp - what the captures cost: a frame added to a GIF
// recording, for the plasma globe's frames and rawglobe's Earth, by the
// encoder and by the one before it (bench/gif_encoder_before.cpp), in the
// same run, with the bytes each writes a frame; and a screenshot coded as
// the PNG the README shows, for each program (GLOBE_TIME gives the
// plasma of the README's). A recording of each program's first frames
// scaled to 1280 x 960 (GLOBE_CAPTURE=1280x960) as the captures' thread
// scales it, and the screenshot at that size. Tables of the encoders'
// ratios, and of the scaling's time an image against the frame's at
// 320 x 200 and the 14.3 ms between frames at 70 a second, follow the
// timings.
// Run: GLOBE_VIDEO=none GLOBE_TIME=1766200000 build/bin/capture_bench [--benchmark_repetitions=5 ...]
#include "skipped.h"
#include "bench/gif_encoder_before.h"
#include "capture_scale.h"
#include "gif_encoder.h"
#include "gif_scale.h"
#include "indexed_png.h"

#include <globe/palette.h>
#include <globe/pc.h>
#include <globe/plasma.h>
#include <globe/raw.h>
#include <globe/sphere.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {
// A program's frames as the VGA shows them, and its DAC.
struct Frames {
    std::vector<std::vector<uint8_t>> frames;
    uint8_t dac[768];
};

// The plasma globe's first 255 frames, as plasmaglobe draws them.
Frames plasma_frames()
{
    Frames f;
    texture = pc_segment_alloc();
    SphereMap map = sphere_build(255, 60);
    init_jitter();
    build_wave();
    set_blue_palette();
    pc_outb(0x3C7, 0);
    for (uint8_t& v : f.dac) v = pc_inb(0x3C9);
    int16_t phase = 120;
    for (int k = 0; k < 255; ++k) {
        render_plasma();
        advance_plasma();
        phase = int16_t((phase + 1) % 255);
        std::memset(pc_vram(), 0, 64000);
        sphere_draw(map, texture, phase);
        f.frames.emplace_back(pc_vram(), pc_vram() + 64000);
    }
    pc_segment_free(texture);
    return f;
}

// rawglobe's Earth at each of its 320 turns, from the first.
Frames earth_frames()
{
    Frames f;
    int16_t w = 0, h = 0;
    uint8_t* earth = load_raw(GLOBE_SOURCE_DIR "/assets/earth.raw", &w, &h);
    Rgb* palette = load_pal(GLOBE_SOURCE_DIR "/assets/earth.pal");
    std::memcpy(f.dac, palette, sizeof f.dac);
    SphereMap map = sphere_build(w, h);
    for (int16_t phase = 0; phase < w; phase = int16_t(phase + 1)) {
        std::memset(pc_vram(), 0, 64000);
        sphere_draw(map, earth, phase);
        f.frames.emplace_back(pc_vram(), pc_vram() + 64000);
    }
    return f;
}

const Frames& frames_of(int program)
{
    static const Frames plasma = plasma_frames(), earth = earth_frames();
    return program == 0 ? plasma : earth;
}
const char* program_name_of(int program) { return program == 0 ? "plasma" : "earth"; }

// The encoder's calls, the one of now or the one before.
template <class Encoder>
struct Calls {
    Encoder* (*open)(FILE*, const char**);
    void (*set_table)(Encoder*, const uint8_t*);
    bool (*add)(Encoder*, const uint8_t*, const uint8_t*, unsigned, const char**);
    bool (*close)(Encoder*, const char**);
};
const Calls<GifEncoder> now{gif_encoder_open, gif_encoder_set_table, gif_encoder_add, gif_encoder_close};
const Calls<before::GifEncoder> was{before::gif_encoder_open, before::gif_encoder_set_table, before::gif_encoder_add,
                                    before::gif_encoder_close};

// One frame added to a recording, each in turn, as the recorder adds them
// 2 cs apart; the bytes it wrote a frame as a counter.
template <class Encoder>
void gif_frame(benchmark::State& state, const Calls<Encoder>& calls)
{
    const Frames& f = frames_of(int(state.range(0)));
    FILE* out = std::tmpfile();
    const char* why = "";
    Encoder* gif = calls.open(out, &why);
    calls.set_table(gif, f.dac);
    size_t at = 0, added = 0;
    for (auto _ : state) {
        if (!calls.add(gif, f.frames[at].data(), f.dac, 2, &why)) state.SkipWithError(why);
        at = (at + 1) % f.frames.size();
        ++added;
    }
    calls.close(gif, &why);
    state.counters["bytes"] = benchmark::Counter(double(std::ftell(out)) / double(added));
    std::fclose(out);
    state.SetLabel(program_name_of(int(state.range(0))));
}
void gif_frame_now(benchmark::State& state) { gif_frame(state, now); }
void gif_frame_before(benchmark::State& state) { gif_frame(state, was); }
BENCHMARK(gif_frame_now)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(gif_frame_before)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The frames a scaled recording is timed on: its first 35, half a second.
constexpr size_t scaled_frames = 35;

// A recording of the program's first frames, as gif_frame_now writes them
// 2 cs apart, scaled to 1280 x 960 whole, an image at a time or as many at
// once as the captures' thread codes; the images in it, and the bytes of
// the scaled file, as counters.
void gif_scaled(benchmark::State& state, int at_once)
{
    const Frames& f = frames_of(int(state.range(0)));
    FILE* recorded = std::tmpfile();
    const char* why = "";
    GifEncoder* gif = gif_encoder_open(recorded, &why);
    gif_encoder_set_table(gif, f.dac);
    for (size_t k = 0; k < scaled_frames; ++k) gif_encoder_add(gif, f.frames[k].data(), f.dac, 2, &why);
    gif_encoder_close(gif, &why);
    FILE* out = std::tmpfile();
    for (auto _ : state) {
        std::rewind(recorded);
        std::rewind(out);
        if (!gif_scale(recorded, out, 4, &why, at_once)) state.SkipWithError(why);
    }
    state.counters["images"] = benchmark::Counter(double(scaled_frames));
    state.counters["bytes"] = benchmark::Counter(double(std::ftell(out)));
    std::fclose(out);
    std::fclose(recorded);
    state.SetLabel(program_name_of(int(state.range(0))));
}
void gif_scaled_one_at_a_time(benchmark::State& state) { gif_scaled(state, 1); }
void gif_scaled_at_once(benchmark::State& state) { gif_scaled(state, 0); }
BENCHMARK(gif_scaled_one_at_a_time)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(gif_scaled_at_once)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// The README's screenshot: plasmaglobe's 200th frame, rawglobe's Earth
// after 80 frames, at its 81st turn; at the screen's own size (scale 0)
// and at 1280 x 960 (4).
void png_screenshot(benchmark::State& state)
{
    const Frames& f = frames_of(int(state.range(0)));
    const int scale = int(state.range(1));
    const std::vector<uint8_t>& screen = f.frames[state.range(0) == 0 ? 199 : 81];
    std::vector<uint8_t> scaled(size_t(capture_width(scale)) * size_t(capture_height(scale)));
    capture_scale_rect(screen.data(), 320, 0, 320, 200, scale, scaled.data());
    FILE* out = std::tmpfile();
    for (auto _ : state) {
        std::rewind(out);
        if (!indexed_png_write(out, capture_width(scale), capture_height(scale), scaled.data(), f.dac, scale == 0))
            state.SkipWithError("not written");
    }
    state.counters["bytes"] = benchmark::Counter(double(std::ftell(out)));
    std::fclose(out);
    state.SetLabel(program_name_of(int(state.range(0))));
}
BENCHMARK(png_screenshot)->ArgsProduct({{0, 1}, {0, 4}})->Unit(benchmark::kMillisecond)->Iterations(3);

// The console's report, keeping each encoder's time a frame for each
// program (the median of repetitions when there are several, and each
// round's), for the ratios.
class Ratios : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (was_skipped(run)) continue;
            Times& t = times[run.run_name.function_name][run.report_label];
            if (run.run_type == Run::RT_Iteration) t.rounds.push_back(run.GetAdjustedRealTime());
            if ((run.run_type == Run::RT_Iteration && run.repetitions <= 1) || run.aggregate_name == "median")
                t.median = run.GetAdjustedRealTime();
        }
    }
    // A frame's time with the encoder over that with the one before: the
    // medians, and the range over the rounds.
    void print_table()
    {
        std::printf("\n%-8s %12s %12s %8s %14s\n", "frames", "ms now", "ms before", "ratio", "rounds");
        for (const char* program : {"plasma", "earth"}) {
            const Times& n = times["gif_frame_now"][program];
            const Times& b = times["gif_frame_before"][program];
            if (n.median <= 0 || b.median <= 0) continue;
            double low = 0, high = 0;
            for (size_t k = 0; k < n.rounds.size() && k < b.rounds.size(); ++k) {
                double r = n.rounds[k] / b.rounds[k];
                low = k ? std::min(low, r) : r, high = k ? std::max(high, r) : r;
            }
            std::printf("%-8s %12.2f %12.2f %8.2f %6.2f - %5.2f\n", program, n.median, b.median, n.median / b.median, low,
                        high);
        }
        // The scaling's time an image, over the frame's coding at 320 x 200
        // and over the time between two frames at 70 a second.
        std::printf("\n%-8s %16s %16s %12s %12s\n", "scaled", "ms an image", "ms at 320x200", "ratio", "of 14.3 ms");
        for (const char* program : {"plasma", "earth"}) {
            const Times& n = times["gif_frame_now"][program];
            for (const char* way : {"one_at_a_time", "at_once"}) {
                const Times& s = times[std::string("gif_scaled_") + way][program];
                if (s.median <= 0 || n.median <= 0) continue;
                double image = s.median / double(scaled_frames);
                std::printf("%-8s %16.2f %16.2f %12.2f %12.2f  %s\n", program, image, n.median, image / n.median,
                            image / (1000.0 / 70), way);
            }
        }
    }

private:
    struct Times {
        double median = 0;
        std::vector<double> rounds;
    };
    std::map<std::string, std::map<std::string, Times>> times;
};
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Ratios report;
    benchmark::RunSpecifiedBenchmarks(&report);
    report.print_table();
    benchmark::Shutdown();
    return 0;
}
