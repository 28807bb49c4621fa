// SPDX-License-Identifier: MIT
// table_dump.cpp - prints every table the programs compute in floating
// point, and the jitter generator's numbers, one line each, so that a build
// for another platform (the web edition's, where long double is not the
// x87's 80-bit format and the C library's rand is another) can be compared
// with the native one line by line. The sphere's tables are given for every
// width it handles as a hash over all entries, with the frames it draws
// from them at a few phases (the web build draws them its own way); their
// row starts, which alone depend on the height, for many heights at a few
// widths; and the plasma's texture at many phases (the web build fills it
// its own way too). The first line names the vector path the loops took.
#include <globe/pc.h>
#include <globe/plasma.h>
#include <globe/sphere.h>
#include <globe/trig.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>

namespace {
// FNV-1a over 16-bit values.
struct Hash {
    uint64_t value = 1469598103934665603ull;
    void add(uint16_t v)
    {
        for (int byte : {v & 0xFF, v >> 8}) value = (value ^ uint64_t(byte)) * 1099511628211ull;
    }
};

// A texture block whose every texel differs from its neighbours, so that a
// pixel drawn from the wrong one shows.
uint8_t* noisy_texture()
{
    uint8_t* block = pc_segment_alloc();
    uint32_t x = 12345;
    for (int i = 0; i < 65536; ++i) block[i] = uint8_t((x = x * 1103515245u + 12345u) >> 16);
    return block;
}

// A 64 KiB block patterned, so that a byte the work should not have
// touched shows; and the block's hash, as 16-bit words.
void patterned(uint8_t* block)
{
    for (int i = 0; i < 65536; ++i) block[i] = uint8_t(i * 7);
}
void add_block(Hash* hash, const uint8_t* block)
{
    for (int i = 0; i < 65536; i += 2) hash->add(uint16_t(block[i] | block[i + 1] << 8));
}

// The whole of display memory after drawing on a patterned one, which
// shows any pixel the draw should not have touched, in the screen frame or
// past it. The phases include the int16 extremes, which wrap the 16-bit
// texel indices across the block's end.
uint64_t frames_hash(const SphereMap& map, int w)
{
    static uint8_t* const texture = noisy_texture();
    Hash frames;
    for (int phase : {0, 1, w / 3, w / 2, w - 1, 32767, -32768}) {
        patterned(pc_vram());
        sphere_draw(map, texture, int16_t(phase));
        add_block(&frames, pc_vram());
    }
    return frames.value;
}

// The plasma's texture block, filled on a patterned one from a wave table
// whose entries all differ, at phases that between them take every value
// of each phase and wrap its counters early, late and not at all.
void print_plasmas()
{
    uint8_t* const was = texture;
    texture = pc_segment_alloc();
    for (int i = 0; i < 256; ++i) wave_table[i] = uint8_t(i * 167 + 13);
    for (int k = 0; k < 256; ++k) {
        phase1 = uint8_t(k), phase2 = uint8_t(255 - k), phase3 = uint8_t(k * 7 + 3), phase4 = uint8_t(k * 29 + 11);
        patterned(texture);
        render_plasma();
        Hash block;
        add_block(&block, texture);
        std::printf("plasma %d %d %d %d: %016llx\n", phase1, phase2, phase3, phase4,
                    static_cast<unsigned long long>(block.value));
    }
    pc_segment_free(texture);
    texture = was;
}

template <typename T> void print_table(const char* name, const T* table, int n)
{
    std::fputs(name, stdout);
    for (int i = 0; i < n; ++i) std::printf(" %ld", long(table[i]));
    std::putchar('\n');
}

void print_sphere(int w, int h)
{
    SphereMap map = sphere_build(int16_t(w), int16_t(h));
    Hash shape, starts;
    for (int i = 0; i < map.rows; ++i) {
        shape.add(uint16_t(map.half_width[i]));
        for (int16_t o : map.offset[i]) shape.add(uint16_t(o));
        starts.add(map.row_start[i]);
    }
    std::printf("sphere %d x %d: rows %d radius %d shape %016llx row starts %016llx frames %016llx\n", w, h, map.rows,
                map.radius, static_cast<unsigned long long>(shape.value), static_cast<unsigned long long>(starts.value),
                static_cast<unsigned long long>(frames_hash(map, w)));
}

void print_row_starts(int w, int h)
{
    SphereMap map = sphere_build(int16_t(w), int16_t(h));
    Hash starts;
    for (uint16_t s : map.row_start) starts.add(s);
    std::printf("row starts %d x %d: %016llx\n", w, h, static_cast<unsigned long long>(starts.value));
}
}

int main()
{
    std::printf("vector path %s\n", pc_vector_name(pc_vector()));
    build_wave();
    print_table("wave", wave_table, 256);
    trig_init();
    print_table("sin", sin_table, 361);
    print_table("cos", cos_table, 361);
    print_table("tan", tan_table, 361);
    for (unsigned seed : {0u, 1u, 1766200000u & 0xFFFF, 65535u, 4294967295u}) {
        plasma_srand(seed);
        int numbers[64];
        for (int& n : numbers) n = plasma_rand();
        char name[32];
        std::snprintf(name, sizeof name, "rand %u", seed);
        print_table(name, numbers, 64);
    }
    // The tallest picture of each width that still fits 65 532 texels.
    for (int w = 1; w <= sphere_max_width; ++w) print_sphere(w, 65532 / w);
    print_plasmas();
    for (int w : {7, 255, 320, 1143})
        for (int h = 1; h <= 65532 / w && h <= 400; ++h) print_row_starts(w, h);
    return 0;
}
