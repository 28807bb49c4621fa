// SPDX-License-Identifier: MIT
// plasma_wasm128.cpp - the plasma in WebAssembly's 128-bit vectors. Each
// term reads the wave table from its phase on at every entry, or every
// second, third or fourth, in a copy of the table laid twice end to end:
// 16 at a time by a load, picked apart by constant byte shuffles. The 256
// column terms stay in registers while the rows are filled 16 texels a
// store: each of the 59 first rows 256 wide, as the plain loops, the last
// one 255.
#ifdef __wasm_simd128__
#include "plasma_render.h"

#include <globe/plasma.h>

#include <wasm_simd128.h>

namespace {
v128_t load(const uint8_t* at) { return wasm_v128_load(at); }

// The 16 entries at every second place from `at` on; every third; every
// fourth.
v128_t every_second(const uint8_t* at)
{
    return wasm_i8x16_shuffle(load(at), load(at + 16), 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
}

v128_t every_third(const uint8_t* at)
{
    const v128_t first = wasm_i8x16_shuffle(load(at), load(at + 16), 0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 0, 0, 0,
                                            0, 0);
    return wasm_i8x16_shuffle(first, load(at + 32), 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17, 20, 23, 26, 29);
}

v128_t every_fourth(const uint8_t* at)
{
    const v128_t low = wasm_i8x16_shuffle(load(at), load(at + 16), 0, 4, 8, 12, 16, 20, 24, 28, 0, 0, 0, 0, 0, 0, 0, 0);
    const v128_t high = wasm_i8x16_shuffle(load(at + 32), load(at + 48), 0, 4, 8, 12, 16, 20, 24, 28, 0, 0, 0, 0, 0, 0,
                                           0, 0);
    return wasm_i8x16_shuffle(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
}
}

void plasma_render_wasm128(uint8_t* t)
{
    // The farthest read: phase3 + 3 * 63 + 48, for the rows' 64 terms.
    alignas(16) uint8_t twice[512 + 32];
    for (int i = 0; i < 512 + 32; i += 16) wasm_v128_store(twice + i, load(wave_table + i % 256));

    // Every fourth entry from phase2 on comes round again after 64 columns.
    v128_t fourths[4], columns[16];
    for (int i = 0; i < 4; ++i) fourths[i] = every_fourth(twice + phase2 + 64 * i);
    for (int i = 0; i < 16; ++i)
        columns[i] = wasm_i8x16_sub(wasm_i8x16_add(load(twice + phase1 + 16 * i), fourths[i % 4]), load(twice + 16 * i));
    alignas(16) uint8_t rows[64];
    for (int i = 0; i < 4; ++i)
        wasm_v128_store(rows + 16 * i,
                        wasm_i8x16_sub(wasm_i8x16_add(every_third(twice + phase3 + 48 * i),
                                                      every_second(twice + phase4 + 32 * i)),
                                       load(twice + 16 * i)));

    for (int y = 0; y < 59; ++y, t += 255) {
        const v128_t row = wasm_v128_load8_splat(rows + y);
        for (int i = 0; i < 16; ++i) wasm_v128_store(t + 16 * i, wasm_i8x16_add(columns[i], row));
    }
    // The last row's last 16 end at its end, over texels already written.
    const v128_t row = wasm_v128_load8_splat(rows + 59);
    for (int i = 0; i < 15; ++i) wasm_v128_store(t + 16 * i, wasm_i8x16_add(columns[i], row));
    const v128_t last = wasm_i8x16_shuffle(columns[14], columns[15], 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                                           28, 29, 30);
    wasm_v128_store(t + 239, wasm_i8x16_add(last, row));
}
#endif
