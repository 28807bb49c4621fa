// SPDX-License-Identifier: MIT
// plasma.cpp - wave table, jitter tables, the per-frame plasma and its
// drifting phases, and the blue palette. All per-frame work is byte
// arithmetic that wraps modulo 256.
#include <globe/plasma.h>

#include "plasma_render.h"

#include <globe/pc.h>
#include <globe/trig.h>
#include <globe/vga.h>

#include <cmath>
#include <cstring>
#include <iterator>

uint8_t* texture = nullptr;
uint8_t wave_table[256];
uint8_t jitter_a[256], jitter_b[256];
uint8_t phase1, phase2, phase3, phase4;
uint8_t jitter_pos_a, jitter_pos_b;

namespace {
// The generator's 31 words and its two positions in them. Each number is
// the sum of the words 31 and 3 places back, modulo 2^32, halved.
int32_t rand_words[31];
int rand_front, rand_rear;
}

// The words come from the seed by the minimal standard generator (16807
// times the last, modulo 2^31 - 1, worked without overflow); the first 310
// numbers are dropped, as they still show the seed.
void plasma_srand(unsigned seed)
{
    int32_t word = static_cast<int32_t>(seed == 0 ? 1 : seed);
    rand_words[0] = word;
    for (int i = 1; i < 31; ++i) {
        int32_t hi = word / 127773, lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0) word += 2147483647;
        rand_words[i] = word;
    }
    rand_front = 3;
    rand_rear = 0;
    for (int i = 0; i < 310; ++i) plasma_rand();
}

int plasma_rand()
{
    uint32_t sum = static_cast<uint32_t>(rand_words[rand_front]) + static_cast<uint32_t>(rand_words[rand_rear]);
    rand_words[rand_front] = static_cast<int32_t>(sum);
    rand_front = (rand_front + 1) % 31;
    rand_rear = (rand_rear + 1) % 31;
    return static_cast<int>(sum >> 1);
}

void build_wave()
{
    for (int i = 0; i < 256; ++i) {
        float d = static_cast<float>(static_cast<long double>(i * 256) / 360);
        double x = static_cast<double>(deg_to_rad(d));
        long double w = cosl(x) * 256;
        wave_table[i] = static_cast<uint8_t>(static_cast<int64_t>(w));
    }
}

void init_jitter()
{
    plasma_srand(static_cast<unsigned>(pc_time() & 0xFFFF));
    for (int i = 0; i < 256; ++i) {
        jitter_a[i] = static_cast<uint8_t>(plasma_rand() % 2);
        jitter_b[i] = static_cast<uint8_t>(plasma_rand() % 3);
    }
}

// The sum's terms of one frame. Each column reads the wave table from
// phase1 on, as one stretch of the table laid twice end to end, and from
// phase2 on at every fourth entry, which comes round again after 64
// columns.
void plasma_sum_terms(PlasmaTerms* __restrict terms)
{
    // Local copies: through a byte store anything might change, as far as
    // the compiler knows, the phases and the table included.
    uint8_t wave[256], twice[512], fourths[256];
    std::memcpy(wave, wave_table, 256);
    std::memcpy(twice, wave, 256);
    std::memcpy(twice + 256, wave, 256);
    const uint8_t p1 = phase1;
    uint8_t col2 = phase2, row3 = phase3, row4 = phase4;
    for (int x = 0; x < 64; ++x, col2 += 4) fourths[x] = wave[col2];
    for (int copy = 64; copy < 256; copy += 64) std::memcpy(fourths + copy, fourths, 64);
    for (int x = 0; x < 256; ++x) terms->columns[x] = static_cast<uint8_t>(twice[p1 + x] + fourths[x] - wave[x]);
    for (int y = 0; y < 60; ++y, row3 += 3, row4 += 2)
        terms->rows[y] = static_cast<uint8_t>(wave[row3] + wave[row4] - wave[y]);
}

// Each row but the last is filled 256 wide, the next row writing its first
// texel over the one too many.
void plasma_fill_plain(uint8_t* t, const PlasmaTerms& terms)
{
    for (int y = 0; y < 60; ++y, t += 255) {
        const int width = y < 59 ? 256 : 255;
        for (int x = 0; x < width; ++x) t[x] = static_cast<uint8_t>(terms.columns[x] + terms.rows[y]);
    }
}

void plasma_render_plain(uint8_t* t)
{
    PlasmaTerms terms;
    plasma_sum_terms(&terms);
    plasma_fill_plain(t, terms);
}

namespace {
// Each vector path's loops, in the order of pc_vectors.
using Render = void (*)(uint8_t*);
#define RENDER(name, target, has) GLOBE_PATH_LOOPS(target, plasma_render_##name, plasma_render_plain),
constexpr Render renders[] = {plasma_render_plain, GLOBE_VECTOR_PATHS(RENDER)};
#undef RENDER
static_assert(std::size(renders) == std::size(pc_vectors));
}

void render_plasma() { renders[static_cast<int>(pc_vector())](texture); }

void advance_plasma()
{
    phase1 += 2;
    phase3 -= 2;
    phase1 += jitter_a[jitter_pos_a];
    jitter_pos_a += 1;
    phase2 -= jitter_b[jitter_pos_b];
    jitter_pos_b += 1;
    phase3 += jitter_a[jitter_pos_a];
    phase4 -= jitter_b[jitter_pos_b];
}

void set_blue_palette()
{
    uint8_t c = 0;
    for (int i = 0; i < 128; ++i) {
        if (i & 1) c += 1;
        vga_set_dac(static_cast<uint8_t>(i), 0, 0, c);
        vga_set_dac(static_cast<uint8_t>(255 - i), 0, 0, c);
    }
    for (int i = 127; i <= 130; ++i) vga_set_dac(static_cast<uint8_t>(i), 0, 0, 63);
}
