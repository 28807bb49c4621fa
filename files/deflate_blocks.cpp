// SPDX-License-Identifier: MIT
// deflate_blocks.cpp - see deflate_blocks.h. The stream is decoded as
// deflate defines it (RFC 1951): bits taken from the low end of each byte,
// each Huffman code found by counting the codes of each length in turn, as
// canonical codes allow. Only the positions are kept, not the data.
#include "deflate_blocks.h"

#include <algorithm>

namespace {
struct Bits {
    const uint8_t* data;
    size_t size, at = 0;   // in bits
    bool over = false;     // read past the end

    unsigned take(int n)
    {
        unsigned v = 0;
        for (int i = 0; i < n; ++i, ++at) {
            if (at >= size * 8) {
                over = true;
                return 0;
            }
            v |= unsigned(data[at / 8] >> (at % 8) & 1) << i;
        }
        return v;
    }
};

// A canonical Huffman code: how many codes each length has, and the
// symbols in the order of their codes.
struct Code {
    std::array<uint16_t, 16> count{};
    std::vector<uint16_t> symbols;
};

// False when the lengths give more codes than there is room for.
bool make_code(const uint8_t* lengths, int n, Code* code)
{
    code->count.fill(0);
    for (int s = 0; s < n; ++s) ++code->count[lengths[s]];
    code->count[0] = 0;
    int room = 1;
    for (int len = 1; len < 16; ++len) {
        room = room * 2 - code->count[len];
        if (room < 0) return false;
    }
    code->symbols.clear();
    for (int len = 1; len < 16; ++len)
        for (int s = 0; s < n; ++s)
            if (lengths[s] == len) code->symbols.push_back(uint16_t(s));
    return true;
}

// The next symbol, or -1 when no code matches.
int decode(Bits& bits, const Code& code)
{
    int value = 0, first = 0, index = 0;
    for (int len = 1; len < 16; ++len) {
        value |= int(bits.take(1));
        int count = code.count[len];
        if (value - first < count) return code.symbols[size_t(index + value - first)];
        index += count;
        first = (first + count) << 1;
        value <<= 1;
    }
    return -1;
}

// The code lengths of a block with codes of its own, from its header.
bool read_lengths(Bits& bits, DeflateBlock& block)
{
    static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    int literals = int(bits.take(5)) + 257, distances = int(bits.take(5)) + 1, given = int(bits.take(4)) + 4;
    if (literals > 286 || distances > 30) return false;
    uint8_t length_lengths[19] = {};
    for (int i = 0; i < given; ++i) length_lengths[order[i]] = uint8_t(bits.take(3));
    Code lengths_code;
    if (!make_code(length_lengths, 19, &lengths_code)) return false;
    uint8_t lengths[286 + 30];
    for (int n = 0; n < literals + distances;) {
        int symbol = decode(bits, lengths_code), repeat = 0, value = 0;
        if (symbol < 0 || bits.over) return false;
        if (symbol < 16) {
            lengths[n++] = uint8_t(symbol);
            continue;
        }
        if (symbol == 16) {
            if (n == 0) return false;
            value = lengths[n - 1];
            repeat = 3 + int(bits.take(2));
        } else {
            repeat = symbol == 17 ? 3 + int(bits.take(3)) : 11 + int(bits.take(7));
        }
        if (n + repeat > literals + distances) return false;
        std::fill(lengths + n, lengths + n + repeat, uint8_t(value));
        n += repeat;
    }
    block.literal_lengths.fill(0);
    block.distance_lengths.fill(0);
    std::copy(lengths, lengths + literals, block.literal_lengths.begin());
    std::copy(lengths + literals, lengths + literals + distances, block.distance_lengths.begin());
    return true;
}

// Reads the coded data of a block up to its end code, counting the bytes
// it decodes to into `out`.
bool skip_data(Bits& bits, const DeflateBlock& block, size_t& out)
{
    static const uint16_t length_base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const uint8_t length_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                             2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    Code literals, distances;
    if (!make_code(block.literal_lengths.data(), 288, &literals) ||
        !make_code(block.distance_lengths.data(), 32, &distances))
        return false;
    for (;;) {
        int symbol = decode(bits, literals);
        if (symbol < 0 || bits.over || symbol > 285) return false;
        if (symbol == 256) return true;
        if (symbol < 256) {
            ++out;
            continue;
        }
        out += length_base[symbol - 257] + bits.take(length_extra[symbol - 257]);
        int distance = decode(bits, distances);
        if (distance < 0 || distance > 29) return false;
        bits.take(distance < 4 ? 0 : distance / 2 - 1);
    }
}
}

bool deflate_blocks_read(const uint8_t* zlib_data, size_t size, std::vector<DeflateBlock>* blocks)
{
    blocks->clear();
    // The zlib header: deflate with a window, no preset dictionary.
    if (size < 6 || (zlib_data[0] & 0x0F) != 8 || (zlib_data[0] << 8 | zlib_data[1]) % 31 != 0 || zlib_data[1] & 0x20)
        return false;
    Bits bits{zlib_data + 2, size - 6};
    size_t out = 0;
    for (bool last = false; !last;) {
        DeflateBlock block;
        block.start = out;
        last = bits.take(1);
        block.type = int(bits.take(2));
        if (block.type == 0) {
            bits.at = (bits.at + 7) / 8 * 8;
            unsigned length = bits.take(16), complement = bits.take(16);
            if (bits.over || (length ^ complement) != 0xFFFF || bits.at / 8 + length > bits.size) return false;
            bits.at += size_t(length) * 8;
            out += length;
        } else if (block.type == 1) {
            for (int s = 0; s < 288; ++s) block.literal_lengths[size_t(s)] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
            block.distance_lengths.fill(5);
            if (!skip_data(bits, block, out)) return false;
        } else if (block.type != 2 || !read_lengths(bits, block) || !skip_data(bits, block, out)) {
            return false;
        }
        if (bits.over) return false;
        blocks->push_back(block);
    }
    return true;
}
