// SPDX-License-Identifier: MIT
// sphere_widths.cpp - the sphere draw at texture widths from 32 to 1143, with
// the loops of each vector set this processor has, taken in turns width by
// width: on a texture as large as rawglobe takes (W x 65532/W texels of
// noise), the phase moving on by one a draw as rawglobe's does. Each set is
// set beside the next narrower one, and the widest, the one used by
// default, is looked for as the fastest at every width.
#include "globe_bench.h"
#include "turns.h"

#include <globe/pc.h>
#include <globe/sphere.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {
std::vector<int> widths()
{
    // Narrower than 32 texels every set draws with the plain loops; up to
    // about 115, where the rows are narrower than AVX2's chunks, AVX2 does.
    std::vector<int> w = {32, 48, 64, 80, 96, 112};
    for (int width = 128; width < sphere_max_width; width += 64) w.push_back(width);
    w.push_back(sphere_max_width);
    return w;
}
}

void sphere_widths_report(int rounds)
{
    std::vector<PcVector> sets;
    for (PcVector vector : pc_vectors)
        if (pc_has_vector(vector)) sets.push_back(vector);
    const PcVector was = pc_vector();

    uint8_t* texture = pc_segment_alloc();
    uint32_t noise = 1;
    for (int i = 0; i < 65536; ++i) texture[i] = uint8_t((noise = noise * 1103515245u + 12345u) >> 24);

    std::printf("\nsphere_draw by texture width, W x 65532/W texels: ns a draw, the median of %d rounds taken in turns "
                "(range); each set over the next narrower one, round by round\n%5s",
                rounds, "width");
    for (PcVector vector : sets) std::printf(" %-22s", pc_vector_name(vector));
    for (size_t s = 1; s < sets.size(); ++s)
        std::printf(" %-22s", (std::string(pc_vector_name(sets[s])) + "/" + pc_vector_name(sets[s - 1])).c_str());
    std::printf(" fastest\n");

    std::string slower_at;
    // Each set's widths where it takes longer than a narrower one, past
    // what the rounds of the same loops differ by.
    constexpr double same_loops = 1.05;
    std::vector<std::string> behind(sets.size());
    for (int w : widths()) {
        const SphereMap map = sphere_build(int16_t(w), int16_t(std::min(32767, 65532 / w)));
        std::vector<Batch> cases;
        for (PcVector vector : sets)
            cases.push_back(batch_of([&map, texture, vector, w](long n) {
                pc_vector_use(vector);
                int16_t phase = 0;
                for (long i = 0; i < n; ++i) {
                    phase = int16_t((phase + 1) % w);
                    sphere_draw(map, texture, phase);
                    benchmark::ClobberMemory();
                }
            }));
        const Rounds ns = take_turns(cases, rounds);
        std::printf("%5d", w);
        for (size_t s = 0; s < sets.size(); ++s) std::printf(" %-22s", shown(spread(ns[s]), "%.0f").c_str());
        for (size_t s = 1; s < sets.size(); ++s)
            std::printf(" %-22s", shown(spread(over(ns[s], ns[s - 1])), "%.2f").c_str());
        // The fastest: the set that the others take longer than, round by
        // round, in the median.
        size_t fastest = 0;
        for (size_t s = 1; s < sets.size(); ++s)
            if (spread(over(ns[s], ns[fastest])).median < 1) fastest = s;
        std::printf(" %s\n", pc_vector_name(sets[fastest]));
        if (fastest != sets.size() - 1) slower_at.append(" ").append(std::to_string(w));
        for (size_t s = 1; s < sets.size(); ++s)
            for (size_t t = 0; t < s; ++t)
                if (spread(over(ns[s], ns[t])).median > same_loops) {
                    behind[s].append(" ").append(std::to_string(w));
                    break;
                }
    }
    const char* widest = pc_vector_name(sets.back());
    if (slower_at.empty()) std::printf("%s, the default, is the fastest at every width\n", widest);
    else std::printf("%s, the default, is not the fastest at the widths%s\n", widest, slower_at.c_str());
    // A processor without the wider sets takes a narrower one by default.
    for (size_t s = 1; s < sets.size(); ++s) {
        if (behind[s].empty())
            std::printf("%s is never more than %.0f %% slower than a narrower set\n", pc_vector_name(sets[s]),
                        (same_loops - 1) * 100);
        else
            std::printf("%s is more than %.0f %% slower than a narrower set at the widths%s\n", pc_vector_name(sets[s]),
                        (same_loops - 1) * 100, behind[s].c_str());
    }

    pc_segment_free(texture);
    pc_vector_use(was);
}
