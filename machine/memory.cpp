// SPDX-License-Identifier: MIT
// memory.cpp - display memory (the 64 KiB window at A000h) and 64 KiB
// segment allocations, so that 16-bit offsets can never leave a block.
#include <globe/pc.h>

#include <cstdlib>
#include <cstring>

namespace {
alignas(64) uint8_t vram[65536];
int failures_to_come;   // pc_segment_fail_next's count
}

uint8_t* pc_vram() { return vram; }

uint8_t* pc_segment_alloc()
{
    if (failures_to_come > 0) {
        --failures_to_come;
        return nullptr;
    }
    // Aligned as display memory is, so that vector loops read it in whole
    // cache lines.
    void* block = std::aligned_alloc(64, 65536);
    return block ? static_cast<uint8_t*>(std::memset(block, 0, 65536)) : nullptr;
}

void pc_segment_fail_next(int count) { failures_to_come = count; }

void pc_segment_free(uint8_t* block) { std::free(block); }
