// SPDX-License-Identifier: MIT
// deflate_blocks.h - the blocks of a zlib stream as its coder split it:
// where each block's data starts in what the stream decodes to, and the
// code length of each literal and length symbol and each distance symbol
// its Huffman codes give. For a coder that codes the same data again in the
// same blocks (indexed_png.cpp numbers colours so that those lengths run
// in long stretches, which the block headers code shorter).
//
//   std::vector<DeflateBlock> blocks;
//   if (deflate_blocks_read(zlib_data, size, &blocks)) ...   // false: not a whole stream
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct DeflateBlock {
    size_t start;                               // its first byte in the decoded data
    int type;                                   // 0 stored, 1 fixed codes, 2 codes of its own
    std::array<uint8_t, 288> literal_lengths;   // by symbol: literals 0-255, end 256, lengths 257-287; 0 unused
    std::array<uint8_t, 32> distance_lengths;
};

// Reads the whole stream, its checksum aside; false if it is not complete
// and valid.
bool deflate_blocks_read(const uint8_t* zlib_data, size_t size, std::vector<DeflateBlock>* blocks);
