// SPDX-License-Identifier: MIT
// capture_bench.cpp - what the captures cost: a frame added to a GIF
// recording, for the plasma globe's frames and rawglobe's Earth, by the
// recorder's encoder and, as the anchor, by giflib's own LZW coder (each
// frame whole, as a plain recorder writes it), in the same run, with the
// bytes each writes a frame; and a screenshot coded as the PNG the README
// shows, for each program (GLOBE_TIME gives the plasma of the README's). A
// recording of each program's first frames scaled to 1280 x 960
// (GLOBE_CAPTURE=1280x960) as the captures' thread scales it, and the
// screenshot at that size. Tables of the two coders' ratios, and of the
// scaling's time an image against the frame's at 320 x 200 and the
// 14.3 ms between frames at 70 a second, follow the timings.
// Run: GLOBE_VIDEO=none GLOBE_TIME=1766200000 build/bin/capture_bench [--benchmark_repetitions=5 ...]
#include "medians.h"
#include "captures/capture_scale.h"
#include "captures/gif_encoder.h"
#include "captures/gif_scale.h"
#include "indexed_png.h"

#include <globe/palette.h>
#include <globe/pc.h>
#include <globe/plasma.h>
#include <globe/raw.h>
#include <globe/seam.h>
#include <globe/sphere.h>

#include <benchmark/benchmark.h>
#include <gif_lib.h>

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

// One frame added to a recording, each in turn, as the recorder adds them
// 2 cs apart; the bytes it wrote a frame as a counter.
void gif_frame_now(benchmark::State& state)
{
    const Frames& f = frames_of(int(state.range(0)));
    FILE* out = std::tmpfile();
    const char* why = "";
    GifEncoder* gif = gif_encoder_open(out, &why);
    gif_encoder_set_table(gif, f.dac);
    size_t at = 0, added = 0;
    for (auto _ : state) {
        if (!gif_encoder_add(gif, f.frames[at].data(), f.dac, 2, &why)) state.SkipWithError(why);
        at = (at + 1) % f.frames.size();
        ++added;
    }
    gif_encoder_close(gif, &why);
    state.counters["bytes"] = benchmark::Counter(double(std::ftell(out)) / double(added));
    std::fclose(out);
    state.SetLabel(program_name_of(int(state.range(0))));
}
BENCHMARK(gif_frame_now)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same frames by giflib's coder: each whole, 2 cs apart, in the DAC's
// colours as one table.
int write_to(GifFileType* gif, const GifByteType* bytes, int n)
{
    return int(std::fwrite(bytes, 1, size_t(n), static_cast<FILE*>(gif->UserData)));
}
void gif_frame_giflib(benchmark::State& state)
{
    const Frames& f = frames_of(int(state.range(0)));
    FILE* out = std::tmpfile();
    int error = 0;
    GifFileType* gif = EGifOpen(out, write_to, &error);
    GifColorType colours[256];
    for (int c = 0; c < 256; ++c)
        colours[c] = {dac_widen(f.dac[3 * c]), dac_widen(f.dac[3 * c + 1]), dac_widen(f.dac[3 * c + 2])};
    ColorMapObject* table = GifMakeMapObject(256, colours);
    EGifSetGifVersion(gif, true);
    if (!gif || EGifPutScreenDesc(gif, 320, 200, 8, 0, table) != GIF_OK) state.SkipWithError("giflib: no screen");
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 2, NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    // giflib's lines are not const: copies of the frames, made before the timing.
    std::vector<std::vector<uint8_t>> lines = f.frames;
    size_t at = 0, added = 0;
    for (auto _ : state) {
        std::vector<uint8_t>& rows = lines[at];
        bool put = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
                   EGifPutImageDesc(gif, 0, 0, 320, 200, false, nullptr) == GIF_OK;
        for (int y = 0; put && y < 200; ++y) put = EGifPutLine(gif, rows.data() + 320 * y, 320) == GIF_OK;
        if (!put) state.SkipWithError("giflib: a frame not written");
        at = (at + 1) % f.frames.size();
        ++added;
    }
    state.counters["bytes"] = benchmark::Counter(double(std::ftell(out)) / double(added));
    EGifCloseFile(gif, &error);
    GifFreeMapObject(table);
    std::fclose(out);
    state.SetLabel(program_name_of(int(state.range(0))));
}
BENCHMARK(gif_frame_giflib)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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

// The console's report, then for each program a frame's time and bytes
// with the recorder's encoder over giflib's: the medians, and the range of
// the time's ratio over the rounds.
class Ratios : public Medians {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        Medians::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !was_skipped(run) && run.counters.count("bytes"))
                bytes[run.run_name.function_name][run.report_label] = run.counters.at("bytes");
    }
    void print_table()
    {
        std::printf("\n%-8s %10s %10s %8s %14s %10s\n", "frames", "ms", "ms giflib", "ratio", "rounds", "bytes ratio");
        for (const char* program : {"plasma", "earth"}) {
            const Times& n = times("gif_frame_now", program);
            const Times& g = times("gif_frame_giflib", program);
            if (n.median <= 0 || g.median <= 0) continue;
            double low = 0, high = 0;
            for (size_t k = 0; k < n.rounds.size() && k < g.rounds.size(); ++k) {
                double r = n.rounds[k] / g.rounds[k];
                low = k ? std::min(low, r) : r, high = k ? std::max(high, r) : r;
            }
            double b = bytes["gif_frame_giflib"][program];
            std::printf("%-8s %10.2f %10.2f %8.2f %6.2f - %5.2f %10.3f\n", program, n.median, g.median, n.median / g.median,
                        low, high, b > 0 ? bytes["gif_frame_now"][program] / b : 0.0);
        }
        // The scaling's time an image, over the frame's coding at 320 x 200
        // and over the time between two frames at 70 a second.
        std::printf("\n%-8s %16s %16s %12s %12s\n", "scaled", "ms an image", "ms at 320x200", "ratio", "of 14.3 ms");
        for (const char* program : {"plasma", "earth"}) {
            const Times& n = times("gif_frame_now", program);
            for (const char* way : {"one_at_a_time", "at_once"}) {
                const Times& s = times(std::string("gif_scaled_") + way, program);
                if (s.median <= 0 || n.median <= 0) continue;
                double image = s.median / double(scaled_frames);
                std::printf("%-8s %16.2f %16.2f %12.2f %12.2f  %s\n", program, image, n.median, image / n.median,
                            image / (1000.0 / 70), way);
            }
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> bytes;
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
