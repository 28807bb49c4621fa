// SPDX-License-Identifier: MIT
// gif_scale.cpp - see gif_scale.h. giflib reads the recording, block by
// block; what it gives is written again as it was but for the screen's
// size and pixel shape and each image's place, size and LZW data, which
// gif_lzw codes anew (with all its tries) from the scaled pixels. As the
// recorder's own coding did, it may leave transparent any pixel that shows
// the colour already there, or draw a transparent one in it, whichever
// codes shorter: the picture shown is the same. The images are coded on
// threads of their own, a few at a time, and written in their order.
#include "gif_scale.h"

#include "capture_scale.h"
#include "gif_encoder.h"
#include "gif_lzw.h"

#include <globe/facts.h>

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

int from_file(GifFileType* gif, GifByteType* data, int length)
{
    return int(std::fread(data, 1, size_t(length), static_cast<FILE*>(gif->UserData)));
}

void put16(Bytes& out, int v)
{
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t(v >> 8 & 0xFF));
}

void put_table(Bytes& out, const ColorMapObject* map)
{
    for (int i = 0; i < map->ColorCount; ++i)
        out.insert(out.end(), {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
}

// The table's size as the packed fields give it: 2 to the (field + 1).
int size_field(const ColorMapObject* map) { return std::max(map->BitsPerPixel, 1) - 1; }

// The images coded at once: a few cores' worth, leaving the others to the
// program, which may still be running.
size_t images_at_once(int asked)
{
    if (asked > 0) return size_t(asked);
    return std::max(1u, std::min(4u, std::thread::hardware_concurrency() / 2));
}

struct Scaler {
    FILE* out = nullptr;
    int scale = 1;
    GifFileType* gif = nullptr;
    const char* error = nullptr;
    int transparent = -1;   // the transparent index the last graphics control block gave
    bool kept = true;       // and whether it keeps the image drawn for the next (disposal 0 or 1)
    // What a player shows so far, 0xRRGGBB a pixel (~0: nothing), at 320 x 200.
    std::vector<uint32_t> shown = std::vector<uint32_t>(size_t(pc_frame_bytes), ~0u);
    Bytes bytes;            // the block being made
    // The blocks made, in the file's order, some images still being coded;
    // at most `most_pending` (two for each image coded at once).
    std::deque<std::future<Bytes>> pending;
    size_t most_pending = 2;
    std::vector<uint8_t> pixels;
    std::vector<int16_t> drawn;
    std::vector<uint8_t> optional;
};

bool read_ok(Scaler& s, int status)
{
    if (status == GIF_OK) return true;
    s.error = GifErrorString(s.gif->Error);
    return false;
}

// Writes the blocks pending, in order, until at most `keep` are left.
bool write_pending(Scaler& s, size_t keep)
{
    while (s.pending.size() > keep) {
        Bytes b = s.pending.front().get();
        s.pending.pop_front();
        errno = 0;
        if (!b.empty() && std::fwrite(b.data(), 1, b.size(), s.out) != b.size()) {
            s.error = std::strerror(errno ? errno : EIO);
            return false;
        }
    }
    return true;
}

// The block made, pending after those before it.
bool flush(Scaler& s)
{
    std::promise<Bytes> made;
    made.set_value(std::move(s.bytes));
    s.bytes = {};
    s.pending.push_back(made.get_future());
    return write_pending(s, s.most_pending);
}

// An image's block: its descriptor and table (`head`), then its pixels'
// LZW data in sub-blocks.
Bytes code_image(Bytes head, const std::vector<int16_t>& drawn, const std::vector<uint8_t>& optional, int transparent,
                 int bits)
{
    GifLzw lzw;
    Bytes data;
    gif_lzw_code(&lzw, {drawn.data(), optional.data(), transparent, int(drawn.size()), bits}, true, &data);
    for (size_t at = 0; at < data.size(); at += 255) {
        size_t length = std::min<size_t>(255, data.size() - at);
        head.push_back(uint8_t(length));
        head.insert(head.end(), data.begin() + ptrdiff_t(at), data.begin() + ptrdiff_t(at + length));
    }
    head.push_back(0);
    return head;
}

// The screen at its scaled size, with square pixels (an aspect byte of 0).
void put_screen(Scaler& s)
{
    const GifFileType& g = *s.gif;
    s.bytes.insert(s.bytes.end(), {'G', 'I', 'F', '8', '9', 'a'});
    put16(s.bytes, capture_width(s.scale));
    put16(s.bytes, capture_height(s.scale));
    int packed = (std::clamp(g.SColorResolution, 1, 8) - 1) << 4;
    if (g.SColorMap) packed |= 0x80 | size_field(g.SColorMap);
    s.bytes.insert(s.bytes.end(), {uint8_t(packed), uint8_t(g.SBackGroundColor), 0});
    if (g.SColorMap) put_table(s.bytes, g.SColorMap);
}

// An extension, copied as it is; a graphics control block's transparent
// index is noted for the image after it.
bool copy_extension(Scaler& s)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (!read_ok(s, DGifGetExtension(s.gif, &code, &block))) return false;
    s.bytes.insert(s.bytes.end(), {0x21, uint8_t(code)});
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        s.transparent = block[1] & 1 ? block[4] : -1;
        s.kept = (block[1] >> 2 & 7) <= 1;
    }
    while (block) {
        s.bytes.insert(s.bytes.end(), block, block + block[0] + 1);
        if (!read_ok(s, DGifGetExtensionNext(s.gif, &block))) return false;
    }
    s.bytes.push_back(0);
    return flush(s);
}

uint32_t colour_of(const ColorMapObject* map, int i)
{
    if (!map || i >= map->ColorCount) return ~0u;
    const GifColorType& c = map->Colors[i];
    return uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
}

// Each pixel of the image just read as the value to draw and whether it
// may be transparent instead (it shows the colour already there); the
// picture shown is then updated. Returns the highest value drawn.
int choose_pixels(Scaler& s, const GifImageDesc& d, const ColorMapObject* map)
{
    const int t = s.transparent;
    const bool inside = d.Left >= 0 && d.Top >= 0 && d.Left + d.Width <= pc_screen_width && d.Top + d.Height <= pc_screen_height;
    const bool choosable = t >= 0 && s.kept && inside;
    if (!inside) std::fill(s.shown.begin(), s.shown.end(), ~0u);   // what it covers is not known here
    std::vector<std::pair<uint32_t, int>> slots;   // the table's colours, sorted, each with its first slot
    for (int i = 0; choosable && map && i < map->ColorCount; ++i)
        if (i != t) slots.push_back({colour_of(map, i), i});
    std::stable_sort(slots.begin(), slots.end(), [](auto& a, auto& b) { return a.first < b.first; });
    const size_t n = s.pixels.size();
    s.drawn.resize(n);
    s.optional.assign(n, 0);
    int highest = t;
    for (size_t k = 0; k < n; ++k) {
        const int v = s.pixels[k];
        int drawn = v;
        if (inside) {
            uint32_t& there = s.shown[size_t(d.Top + int(k) / d.Width) * pc_screen_width + size_t(d.Left + int(k) % d.Width)];
            if (!s.kept) there = ~0u;   // disposed of after it shows: not known here
            else if (!choosable) {
                if (v != t) there = colour_of(map, v);
            } else if (v == t) {
                auto at = std::lower_bound(slots.begin(), slots.end(), std::pair(there, -1));
                if (at != slots.end() && at->first == there) {
                    drawn = at->second;
                    s.optional[k] = 1;
                }
            } else {
                uint32_t colour = colour_of(map, v);
                s.optional[k] = colour == there;
                there = colour;
            }
        }
        s.drawn[k] = int16_t(drawn);
        highest = std::max(highest, drawn);
    }
    return highest;
}

// An image, scaled in its place and coded anew.
bool scale_image(Scaler& s)
{
    if (!read_ok(s, DGifGetImageDesc(s.gif))) return false;
    const GifImageDesc& d = s.gif->Image;
    if (d.Interlace) {
        s.error = "an interlaced image";
        return false;
    }
    s.pixels.resize(size_t(d.Width) * size_t(d.Height));
    for (int y = 0; y < d.Height; ++y)
        if (!read_ok(s, DGifGetLine(s.gif, s.pixels.data() + size_t(y) * size_t(d.Width), d.Width))) return false;

    const ColorMapObject* map = d.ColorMap ? d.ColorMap : s.gif->SColorMap;
    const int bits = gif_code_bits(choose_pixels(s, d, map));
    const int top = capture_row(s.scale, d.Top), h = capture_row(s.scale, d.Top + d.Height) - top;
    const int w = d.Width * s.scale;
    std::vector<int16_t> scaled(size_t(w) * size_t(h));
    std::vector<uint8_t> scaled_optional(scaled.size());
    capture_scale_rect(s.drawn.data(), d.Width, d.Top, d.Width, d.Height, s.scale, scaled.data());
    capture_scale_rect(s.optional.data(), d.Width, d.Top, d.Width, d.Height, s.scale, scaled_optional.data());

    s.bytes.push_back(0x2C);
    put16(s.bytes, d.Left * s.scale);
    put16(s.bytes, top);
    put16(s.bytes, w);
    put16(s.bytes, h);
    s.bytes.push_back(d.ColorMap ? uint8_t(0x80 | size_field(d.ColorMap)) : 0);
    if (d.ColorMap) put_table(s.bytes, d.ColorMap);
    s.bytes.push_back(uint8_t(bits));
    auto job = std::make_shared<std::packaged_task<Bytes()>>(
        [head = std::move(s.bytes), scaled = std::move(scaled), scaled_optional = std::move(scaled_optional),
         t = s.transparent, bits]() mutable { return code_image(std::move(head), scaled, scaled_optional, t, bits); });
    s.bytes = {};
    s.transparent = -1;
    s.pending.push_back(job->get_future());
    try {
        std::thread([job] { (*job)(); }).detach();
    } catch (const std::system_error&) {   // no thread to be had: coded here
        (*job)();
    }
    return write_pending(s, s.most_pending);
}

bool scale_all(Scaler& s)
{
    put_screen(s);
    if (!flush(s)) return false;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (!read_ok(s, DGifGetRecordType(s.gif, &type))) return false;
        if (type == TERMINATE_RECORD_TYPE) break;
        bool ok = type == EXTENSION_RECORD_TYPE   ? copy_extension(s)
                : type == IMAGE_DESC_RECORD_TYPE ? scale_image(s)
                                                 : (s.error = "a block GIF has no name for", false);
        if (!ok) return false;
    }
    s.bytes.push_back(0x3B);
    return flush(s) && write_pending(s, 0);
}
}

bool gif_scale(FILE* in, FILE* out, int scale, const char** why, int at_once)
{
    Scaler s;
    s.out = out;
    s.scale = scale;
    s.most_pending = 2 * images_at_once(at_once);
    int error = 0;
    s.gif = DGifOpen(in, from_file, &error);
    if (!s.gif) {
        *why = GifErrorString(error);
        return false;
    }
    bool ok = scale_all(s);
    for (const std::future<Bytes>& image : s.pending) image.wait();   // after a failure, what was begun ends
    if (!ok) *why = s.error;
    DGifCloseFile(s.gif, &error);
    return ok;
}
