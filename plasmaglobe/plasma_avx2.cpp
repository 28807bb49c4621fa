// SPDX-License-Identifier: MIT
// plasma_avx2.cpp - the plasma's rows filled 32 texels a store: each of the
// 59 first rows 256 wide, as the plain loops, the last one 255.
#if defined(__x86_64__)
#include "plasma_render.h"

#include <immintrin.h>

[[gnu::target("avx2")]] void plasma_render_avx2(uint8_t* t)
{
    PlasmaTerms terms;
    plasma_sum_terms(&terms);
    __m256i columns[8];
    for (int i = 0; i < 8; ++i) columns[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(terms.columns) + i);
    for (int y = 0; y < 59; ++y, t += 255) {
        const __m256i row = _mm256_set1_epi8(static_cast<char>(terms.rows[y]));
        for (int i = 0; i < 8; ++i)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(t) + i, _mm256_add_epi8(columns[i], row));
    }
    for (int x = 0; x < 255; ++x) t[x] = static_cast<uint8_t>(terms.columns[x] + terms.rows[59]);
}
#endif
