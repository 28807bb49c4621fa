// SPDX-License-Identifier: MIT
// quantize.cpp - see quantize.h. The picture's colours are first gathered
// on the DAC's own grid (64 levels a channel, each bin the mean of its
// pixels), so that the k-means works on at most a few tens of thousands of
// weighted colours however large the picture.
#include "quantize.h"

#include <globe/facts.h>
#include <globe/seam.h>   // dac_widen: what the screen shows of a 6-bit level

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {
constexpr int colours = 256;
constexpr int kmeans_rounds = 10;

struct Lab {
    float l = 0, a = 0, b = 0;
};

float squared(float x) { return x * x; }
float distance2(const Lab& p, const Lab& q) { return squared(p.l - q.l) + squared(p.a - q.a) + squared(p.b - q.b); }

// sRGB's transfer function, for values 0 ... 255 and back.
float to_linear(float v)
{
    v /= 255;
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}
float from_linear(float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    return 255 * (v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f);
}

// CIELAB of an sRGB colour (D65 white), and back.
float lab_f(float t) { return t > 216.0f / 24389 ? std::cbrt(t) : (24389.0f / 27 * t + 16) / 116; }
float lab_f_inverse(float t) { return t > 6.0f / 29 ? t * t * t : (116 * t - 16) * 27 / 24389; }
constexpr float white_x = 0.95047f, white_z = 1.08883f;

Lab lab_of_linear(float r, float g, float b)
{
    float x = lab_f((0.4124564f * r + 0.3575761f * g + 0.1804375f * b) / white_x);
    float y = lab_f(0.2126729f * r + 0.7151522f * g + 0.0721750f * b);
    float z = lab_f((0.0193339f * r + 0.1191920f * g + 0.9503041f * b) / white_z);
    return {116 * y - 16, 500 * (x - y), 200 * (y - z)};
}

std::array<float, 3> rgb_of_lab(const Lab& c)
{
    float y = (c.l + 16) / 116, x = y + c.a / 500, z = y - c.b / 200;
    float X = lab_f_inverse(x) * white_x, Y = lab_f_inverse(y), Z = lab_f_inverse(z) * white_z;
    return {from_linear(3.2404542f * X - 1.5371385f * Y - 0.4985314f * Z),
            from_linear(-0.9692660f * X + 1.8760108f * Y + 0.0415560f * Z),
            from_linear(0.0556434f * X - 0.2040259f * Y + 1.0572252f * Z)};
}

// The 6-bit level rawconv keeps of an 8-bit intensity: its top six bits.
uint8_t level_of(float v) { return uint8_t(std::clamp(int(std::lround(v)), 0, 255) >> 2); }

struct Bin {
    Lab sum;   // of its pixels' colours; their mean once gathered
    float weight = 0;
};

// The picture's colours on the DAC's grid.
std::vector<Bin> gather(const uint8_t* rgba, int n)
{
    std::vector<int> slot(1 << 18, -1);
    std::vector<Bin> bins;
    std::array<float, 256> linear;
    for (int i = 0; i < 256; ++i) linear[i] = to_linear(float(i));
    for (int i = 0; i < n; ++i) {
        const uint8_t* p = rgba + 4 * i;
        int key = (p[0] >> 2) << 12 | (p[1] >> 2) << 6 | (p[2] >> 2);
        if (slot[key] < 0) {
            slot[key] = int(bins.size());
            bins.emplace_back();
        }
        Bin& bin = bins[size_t(slot[key])];
        Lab c = lab_of_linear(linear[p[0]], linear[p[1]], linear[p[2]]);
        bin.sum.l += c.l;
        bin.sum.a += c.a;
        bin.sum.b += c.b;
        bin.weight += 1;
    }
    for (Bin& bin : bins) bin.sum = {bin.sum.l / bin.weight, bin.sum.a / bin.weight, bin.sum.b / bin.weight};
    return bins;
}

float axis(const Lab& c, int k) { return k == 0 ? c.l : k == 1 ? c.a : c.b; }

// Up to `count` starting colours: the bins split into boxes, each time the
// box of the largest weighted squared error across its widest axis at its
// weighted median, and each box's weighted mean.
std::vector<Lab> median_cut(std::vector<Bin> bins, int count)
{
    struct Box {
        size_t begin, end;
        float error;
        int axis;
    };
    auto measure = [&](size_t begin, size_t end) {
        Box box{begin, end, 0, 0};
        float weight = 0;
        Lab mean;
        for (size_t i = begin; i < end; ++i) {
            weight += bins[i].weight;
            mean.l += bins[i].sum.l * bins[i].weight;
            mean.a += bins[i].sum.a * bins[i].weight;
            mean.b += bins[i].sum.b * bins[i].weight;
        }
        mean = {mean.l / weight, mean.a / weight, mean.b / weight};
        float spread[3] = {0, 0, 0};
        for (size_t i = begin; i < end; ++i)
            for (int k = 0; k < 3; ++k) spread[k] += bins[i].weight * squared(axis(bins[i].sum, k) - axis(mean, k));
        box.axis = int(std::max_element(spread, spread + 3) - spread);
        box.error = end - begin > 1 ? spread[0] + spread[1] + spread[2] : -1;
        return box;
    };
    std::vector<Box> boxes{measure(0, bins.size())};
    while (int(boxes.size()) < count) {
        auto widest = std::max_element(boxes.begin(), boxes.end(), [](const Box& p, const Box& q) { return p.error < q.error; });
        if (widest->error < 0) break;
        Box box = *widest;
        std::sort(bins.begin() + long(box.begin), bins.begin() + long(box.end),
                  [&](const Bin& p, const Bin& q) { return axis(p.sum, box.axis) < axis(q.sum, box.axis); });
        float total = 0, half = 0;
        for (size_t i = box.begin; i < box.end; ++i) total += bins[i].weight;
        size_t cut = box.begin + 1;
        for (size_t i = box.begin; i < box.end - 1 && half + bins[i].weight <= total / 2; ++i) {
            half += bins[i].weight;
            cut = i + 1;
        }
        *widest = measure(box.begin, cut);
        boxes.push_back(measure(cut, box.end));
    }
    std::vector<Lab> means;
    for (const Box& box : boxes) {
        Lab sum;
        float weight = 0;
        for (size_t i = box.begin; i < box.end; ++i) {
            sum.l += bins[i].sum.l * bins[i].weight;
            sum.a += bins[i].sum.a * bins[i].weight;
            sum.b += bins[i].sum.b * bins[i].weight;
            weight += bins[i].weight;
        }
        means.push_back({sum.l / weight, sum.a / weight, sum.b / weight});
    }
    return means;
}

int nearest(const Lab* palette, int count, const Lab& c)
{
    int best = 0;
    float best_distance = distance2(palette[0], c);
    for (int i = 1; i < count; ++i) {
        float d = distance2(palette[i], c);
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return best;
}

// Lloyd's rounds: each bin goes to its nearest colour, and each colour but
// the fixed black (entry 0) moves to the weighted mean of its bins.
void kmeans(const std::vector<Bin>& bins, std::vector<Lab>* centres)
{
    std::vector<Lab>& c = *centres;
    for (int round = 0; round < kmeans_rounds; ++round) {
        std::vector<Lab> sums(c.size());
        std::vector<float> weights(c.size(), 0);
        for (const Bin& bin : bins) {
            const size_t i = size_t(nearest(c.data(), int(c.size()), bin.sum));
            sums[i].l += bin.sum.l * bin.weight;
            sums[i].a += bin.sum.a * bin.weight;
            sums[i].b += bin.sum.b * bin.weight;
            weights[i] += bin.weight;
        }
        for (size_t i = 1; i < c.size(); ++i)
            if (weights[i] > 0) c[i] = {sums[i].l / weights[i], sums[i].a / weights[i], sums[i].b / weights[i]};
    }
}
}

void quant_reduce(const uint8_t* rgba, int w, int h, bool dither, uint8_t* pixels, uint8_t* palette)
{
    const std::vector<Bin> bins = gather(rgba, w * h);
    std::vector<Lab> centres{Lab{}};   // black
    for (const Lab& c : median_cut(bins, colours - 1)) centres.push_back(c);
    kmeans(bins, &centres);

    // The colours as the DAC holds them, and as the screen shows them.
    const size_t count = centres.size();
    std::fill(palette, palette + pc_dac_bytes, 0);
    std::vector<Lab> shown(count);
    std::vector<std::array<float, 3>> shown_rgb(count);
    for (size_t i = 0; i < count; ++i) {
        const std::array<float, 3> rgb = rgb_of_lab(centres[i]);
        for (size_t k = 0; k < 3; ++k) {
            palette[3 * i + k] = i == 0 ? 0 : level_of(rgb[k]);
            shown_rgb[i][k] = dac_widen(palette[3 * i + k]);
        }
        shown[i] = lab_of_linear(to_linear(shown_rgb[i][0]), to_linear(shown_rgb[i][1]), to_linear(shown_rgb[i][2]));
    }

    // Floyd-Steinberg, left to right and back on alternate rows; each
    // pixel's error, kept within a bound so that it never runs away across
    // a flat area, goes to its neighbours still to come.
    constexpr float error_bound = 48;
    const size_t width = size_t(w);
    using Error = std::array<float, 3>;
    std::vector<Error> here(width + 2), below(width + 2);
    for (size_t y = 0; y < size_t(h); ++y) {
        const bool forward = y % 2 == 0;
        std::fill(below.begin(), below.end(), Error{0, 0, 0});
        for (size_t step = 0; step < width; ++step) {
            // Columns count from 1 in the error rows, which have one spare
            // at each end.
            const size_t x = forward ? step : width - 1 - step, at = x + 1, ahead = forward ? at + 1 : at - 1,
                         behind = forward ? at - 1 : at + 1;
            const uint8_t* p = rgba + 4 * (y * width + x);
            Error want;
            for (size_t k = 0; k < 3; ++k) want[k] = std::clamp(p[k] + (dither ? here[at][k] : 0.0f), 0.0f, 255.0f);
            const size_t i = size_t(nearest(shown.data(), int(count),
                                            lab_of_linear(to_linear(want[0]), to_linear(want[1]), to_linear(want[2]))));
            pixels[y * width + x] = uint8_t(i);
            if (!dither) continue;
            for (size_t k = 0; k < 3; ++k) {
                const float e = std::clamp(want[k] - shown_rgb[i][k], -error_bound, error_bound);
                here[ahead][k] += e * 7 / 16;
                below[behind][k] += e * 3 / 16;
                below[at][k] += e * 5 / 16;
                below[ahead][k] += e * 1 / 16;
            }
        }
        std::swap(here, below);
    }
}
