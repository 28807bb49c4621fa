// SPDX-License-Identifier: MIT
// indexed_png.cpp - see indexed_png.h. The candidates are the picture's own
// indices and its colours numbered as they first appear, each with its rows
// unfiltered, all filtered by the left or the upper neighbour, and each row
// filtered as its bytes suggest; zlib ranks them, zopfli codes the one that
// ranked smallest. Unfiltered rows of colours numbered here are then
// numbered again, for the blocks zopfli made, and coded again in those
// blocks (renumber). The chunks are written here, zopfli's data being
// nothing libpng can be given.
#include "indexed_png.h"

#include "deflate_blocks.h"

#include <globe/seam.h>
#include <globe/facts.h>

#include <zlib.h>
#include <zopfli/deflate.h>
#include <zopfli/zopfli.h>
extern "C" {
#include <zopfli/tree.h>
}

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

// zopfli's passes over the data, as zopflipng -m makes them for a small
// picture: with 15, the Earth's screenshot comes out 14 bytes larger. A
// picture larger than `full_passes_up_to` pixels (as a capture scaled to
// 4:3) gets fewer in proportion, at least `fewest_passes`, each pass
// costing more: the Earth at 1280 x 960 takes 2.4 s instead of 22, for 11
// bytes more of 8 895.
constexpr int zopfli_iterations = 60;
constexpr size_t full_passes_up_to = 65536;   // 320 x 200, and every .raw image rawconv makes
constexpr int fewest_passes = 5;

int zopfli_passes(size_t count)
{
    if (count <= full_passes_up_to) return zopfli_iterations;
    return std::max(fewest_passes, int(zopfli_iterations * full_passes_up_to / count));
}
// The moves tried in renumbering: about a tenth of a second.
constexpr int renumber_steps = 40000;

// The pixels as the file numbers them, and the palette those numbers index
// (8-bit red, green, blue), which ends at the highest one used.
struct Numbering {
    Bytes pixels, palette;
};

uint32_t rgb_at(const Bytes& palette, int i)
{
    return uint32_t(palette[size_t(i) * 3]) << 16 | uint32_t(palette[size_t(i) * 3 + 1]) << 8 | palette[size_t(i) * 3 + 2];
}

// The indices given, the palette cut after the highest used.
Numbering own_numbering(const uint8_t* pixels, size_t count, const Bytes& colours)
{
    Numbering n;
    n.pixels.assign(pixels, pixels + count);
    int top = count ? *std::max_element(pixels, pixels + count) : 0;
    n.palette.assign(colours.begin(), colours.begin() + (top + 1) * 3);
    return n;
}

// Each colour shown once, numbered in the order the rows first show it:
// indices the same colour shares become one, and the background that the
// first row starts with becomes 0, the byte that starts each unfiltered row.
Numbering numbering_by_appearance(const uint8_t* pixels, size_t count, const Bytes& colours)
{
    std::array<int, 256> number;
    number.fill(-1);
    std::vector<std::pair<uint32_t, int>> given;   // colours numbered so far, sorted, with their numbers
    Numbering n;
    n.pixels.resize(count);
    for (size_t k = 0; k < count; ++k) {
        int& to = number[pixels[k]];
        if (to < 0) {
            uint32_t rgb = rgb_at(colours, pixels[k]);
            auto at = std::lower_bound(given.begin(), given.end(), std::pair(rgb, 0));
            if (at == given.end() || at->first != rgb) {
                at = given.insert(at, {rgb, int(n.palette.size() / 3)});
                n.palette.insert(n.palette.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
            }
            to = at->second;
        }
        n.pixels[k] = uint8_t(to);
    }
    return n;
}

int paeth(int a, int b, int c)
{
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Row `row` (`above` the one before, or null) filtered by PNG filter `type`
// (0 none, 1 left, 2 up, 3 average, 4 Paeth) onto `out`, its type first.
void filter_row(const uint8_t* row, const uint8_t* above, int width, int type, Bytes& out)
{
    out.push_back(uint8_t(type));
    for (int x = 0; x < width; ++x) {
        int a = x ? row[x - 1] : 0, b = above ? above[x] : 0, c = x && above ? above[x - 1] : 0;
        int predicted[] = {0, a, b, (a + b) / 2, paeth(a, b, c)};
        out.push_back(uint8_t(row[x] - predicted[type]));
    }
}

// Every row filtered by `type`, or with type -1 each by the filter whose
// bytes, as signed numbers, sum the smallest (the usual rule row by row).
Bytes filtered(const Bytes& pixels, int width, int height, int type)
{
    Bytes out, row;
    out.reserve(size_t(width + 1) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = pixels.data() + size_t(y) * size_t(width);
        const uint8_t* above = y ? line - width : nullptr;
        if (type >= 0) {
            filter_row(line, above, width, type, out);
            continue;
        }
        long best_sum = -1;
        Bytes best;
        for (int t = 0; t < 5; ++t) {
            row.clear();
            filter_row(line, above, width, t, row);
            long sum = 0;
            for (size_t k = 1; k < row.size(); ++k) sum += std::abs(int(int8_t(row[k])));
            if (best_sum < 0 || sum < best_sum) best_sum = sum, best.swap(row);
        }
        out.insert(out.end(), best.begin(), best.end());
    }
    return out;
}

// zlib's size for the data at its best, to rank the candidates; 0 if it failed.
size_t zlib_size(const Bytes& data)
{
    uLongf size = compressBound(uLong(data.size()));
    Bytes out(size);
    return compress2(out.data(), &size, data.data(), uLong(data.size()), 9) == Z_OK ? size : 0;
}

// The data as a zlib stream, coded by zopfli; with `blocks`, in blocks
// that start there and nowhere else.
Bytes zopfli(const Bytes& data, int passes, const std::vector<size_t>* blocks = nullptr)
{
    ZopfliOptions options;
    ZopfliInitOptions(&options);
    options.numiterations = passes;
    unsigned char* deflated = nullptr;
    size_t size = 0;
    Bytes out;
    if (!blocks) {
        ZopfliCompress(&options, ZOPFLI_FORMAT_ZLIB, data.data(), data.size(), &deflated, &size);
        out.assign(deflated, deflated + size);
    } else {
        options.blocksplitting = 0;
        unsigned char bit = 0;
        for (size_t b = 0; b < blocks->size(); ++b) {
            size_t end = b + 1 < blocks->size() ? (*blocks)[b + 1] : data.size();
            ZopfliDeflatePart(&options, 2, b + 1 == blocks->size(), data.data(), (*blocks)[b], end, &bit, &deflated, &size);
        }
        uLong adler = adler32(adler32(0, nullptr, 0), data.data(), uInt(data.size()));
        out = {0x78, 0xDA};   // deflate, a 32 KB window, the best compression
        out.insert(out.end(), deflated, deflated + size);
        out.insert(out.end(), {uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)});
    }
    std::free(deflated);
    return out;
}

// The bits of a deflate block header that gives these code lengths
// (literals and lengths 0-285, distances 0-29): the lengths run-length
// coded, in a Huffman code of its own (RFC 1951, 3.2.7).
int header_bits(const uint8_t* literal_lengths, const uint8_t* distance_lengths)
{
    static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    static const int extra_bits[19] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
    int literals = 286, distances = 30;
    while (literals > 257 && !literal_lengths[literals - 1]) --literals;
    while (distances > 1 && !distance_lengths[distances - 1]) --distances;
    uint8_t lengths[286 + 30];
    std::copy(literal_lengths, literal_lengths + literals, lengths);
    std::copy(distance_lengths, distance_lengths + distances, lengths + literals);
    size_t count[19] = {};
    for (int n = literals + distances, i = 0; i < n;) {
        int length = lengths[i], run = 1;
        while (i + run < n && lengths[i + run] == length) ++run;
        i += run;
        if (length == 0) {
            for (; run >= 11; run -= std::min(run, 138)) ++count[18];
            if (run >= 3) ++count[17], run = 0;
        } else {
            ++count[length], --run;
            for (; run >= 3; run -= std::min(run, 6)) ++count[16];
        }
        count[length] += size_t(run);   // what no repeat code takes, one by one
    }
    unsigned code_lengths[19];
    ZopfliCalculateBitLengths(count, 19, 7, code_lengths);
    int given = 19;
    while (given > 4 && !code_lengths[order[given - 1]]) --given;
    int bits = 14 + 3 * given;
    for (int s = 0; s < 19; ++s) bits += int(count[s]) * int(code_lengths[s] + unsigned(extra_bits[s]));
    return bits;
}

// Numbers the colours 1 to colours - 1 of the unfiltered `rows` anew, so
// that in each of zopfli's blocks colours of one code length follow each
// other, and codes the rows again in the same blocks; the numbers and the
// palette change with it. Colour 0 keeps its number, the byte that starts
// each row. An order is searched for by moving colours and runs of them
// about, at random (but the same on every machine), keeping each move that
// makes the headers no longer. False, with nothing changed, when that codes
// no smaller.
bool renumber(Bytes& rows, int width, int passes, Numbering& n, Bytes& deflated)
{
    std::vector<DeflateBlock> blocks;
    if (!deflate_blocks_read(deflated.data(), deflated.size(), &blocks)) return false;
    std::vector<const DeflateBlock*> coded;   // the blocks with codes of their own
    for (const DeflateBlock& b : blocks)
        if (b.type == 2) coded.push_back(&b);
    int colours = int(n.palette.size() / 3);
    if (coded.empty() || colours < 3) return false;

    std::vector<int> order(static_cast<size_t>(colours));   // the colour numbered k
    for (int k = 0; k < colours; ++k) order[size_t(k)] = k;
    auto cost = [&](const std::vector<int>& o) {
        int bits = 0;
        for (const DeflateBlock* b : coded) {
            std::array<uint8_t, 288> literals = b->literal_lengths;
            for (int k = 0; k < colours; ++k) literals[size_t(k)] = b->literal_lengths[size_t(o[size_t(k)])];
            bits += header_bits(literals.data(), b->distance_lengths.data());
        }
        return bits;
    };
    std::mt19937 random(1);
    std::vector<int> tried;
    int current = cost(order);
    for (int step = 0; step < renumber_steps; ++step) {
        int from = 1 + int(random() % unsigned(colours - 1)), run = 1 + int(random() % 7);
        run = std::min(run, colours - from);
        tried = order;
        std::vector<int> moved(tried.begin() + from, tried.begin() + from + run);
        tried.erase(tried.begin() + from, tried.begin() + from + run);
        int to = 1 + int(random() % unsigned(tried.size()));
        tried.insert(tried.begin() + to, moved.begin(), moved.end());
        int bits = cost(tried);
        if (bits > current) continue;
        order.swap(tried);
        current = bits;
    }

    std::array<uint8_t, 256> number{};
    for (int k = 0; k < colours; ++k) number[size_t(order[size_t(k)])] = uint8_t(k);
    Bytes renumbered = rows;
    for (size_t at = 0; at < renumbered.size(); ++at)
        if (at % size_t(width + 1)) renumbered[at] = number[renumbered[at]];
    std::vector<size_t> starts;
    for (const DeflateBlock& b : blocks) starts.push_back(b.start);
    Bytes again = zopfli(renumbered, passes, &starts);
    if (again.size() >= deflated.size()) return false;
    Bytes palette(n.palette.size());
    for (int k = 0; k < colours; ++k)
        std::copy_n(n.palette.begin() + order[size_t(k)] * 3, 3, palette.begin() + k * 3);
    for (uint8_t& p : n.pixels) p = number[p];
    n.palette.swap(palette);
    rows.swap(renumbered);
    deflated.swap(again);
    return true;
}

void put_u32(Bytes& out, uint32_t v) { out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}); }

// A chunk: its length, type and data, and the CRC of type and data.
void put_chunk(Bytes& out, const char* type, const uint8_t* data, size_t length)
{
    put_u32(out, uint32_t(length));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (length) out.insert(out.end(), data, data + length);
    put_u32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}
}

bool indexed_png_write(FILE* out, int width, int height, const uint8_t* pixels, const uint8_t* palette,
                       bool vga_pixels)
{
    size_t count = size_t(width) * size_t(height);
    Bytes colours(pc_dac_bytes);
    for (int i = 0; i < pc_dac_bytes; ++i) colours[size_t(i)] = dac_widen(palette[i] & 0x3F);

    Numbering numberings[] = {own_numbering(pixels, count, colours), numbering_by_appearance(pixels, count, colours)};
    Numbering* chosen = nullptr;
    int chosen_type = 0;
    Bytes rows;
    size_t smallest = 0;
    for (Numbering& n : numberings)
        for (int type : {0, 1, 2, -1}) {
            Bytes candidate = filtered(n.pixels, width, height, type);
            size_t size = zlib_size(candidate) + n.palette.size();
            if (size == n.palette.size()) return false;
            if (!chosen || size < smallest) chosen = &n, chosen_type = type, smallest = size, rows.swap(candidate);
        }

    const int passes = zopfli_passes(count);
    Bytes deflated = zopfli(rows, passes);
    // Filtered rows code differences of numbers, which renumbering would change.
    if (chosen == &numberings[1] && chosen_type == 0) renumber(rows, width, passes, *chosen, deflated);

    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes file(signature, signature + 8), header;
    put_u32(header, uint32_t(width));
    put_u32(header, uint32_t(height));
    header.insert(header.end(), {8, 3, 0, 0, 0});   // 8 bits, palette, deflate, filters by row, not interlaced
    put_chunk(file, "IHDR", header.data(), header.size());
    put_chunk(file, "PLTE", chosen->palette.data(), chosen->palette.size());
    if (vga_pixels) {
        // Pixels per unit across and down, the unit unknown: the fewer, the
        // wider each pixel.
        Bytes shape;
        put_u32(shape, vga_pixel_height);
        put_u32(shape, vga_pixel_width);
        shape.push_back(0);
        put_chunk(file, "pHYs", shape.data(), shape.size());
    }
    put_chunk(file, "IDAT", deflated.data(), deflated.size());
    put_chunk(file, "IEND", nullptr, 0);
    return std::fwrite(file.data(), 1, file.size(), out) == file.size();
}
