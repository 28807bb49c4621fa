// SPDX-License-Identifier: MIT
// rawconv_bmp_tga.cpp - see rawconv_bmp_tga.h. Sizes are worked out in 64
// bits from fields of at most 32, so no product can wrap; the pixel memory
// is taken only once the file is known to hold the pixels it promises.
#include "tools/rawconv_bmp_tga.h"

#include "tools/rawconv_size.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {
uint32_t le16(const uint8_t* p) { return p[0] | p[1] << 8; }
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Reads the file front to back through a buffer, never past its end.
struct Reader {
    FILE* f;
    int64_t left;   // bytes not yet taken
    std::array<uint8_t, 65536> buffer;
    size_t at = 0, filled = 0;

    bool take(uint8_t* out, size_t n)
    {
        if (int64_t(n) > left) return false;
        left -= int64_t(n);
        while (n > 0) {
            if (at == filled) {
                filled = std::fread(buffer.data(), 1, buffer.size(), f);
                at = 0;
                if (filled == 0) return false;
            }
            size_t part = std::min(n, filled - at);
            std::copy_n(buffer.data() + at, part, out);
            at += part, out += part, n -= part;
        }
        return true;
    }
    bool skip(int64_t n)
    {
        uint8_t scrap[256];
        while (n > 0) {
            size_t part = size_t(std::min<int64_t>(n, sizeof scrap));
            if (!take(scrap, part)) return false;
            n -= int64_t(part);
        }
        return true;
    }
};

struct Colour {
    uint8_t r = 0, g = 0, b = 0;
};

// Lays a colour of the given opacity on black, as the globe's background is.
Colour on_black(unsigned r, unsigned g, unsigned b, unsigned a)
{
    return {uint8_t((r * a + 127) / 255), uint8_t((g * a + 127) / 255), uint8_t((b * a + 127) / 255)};
}

// 5 bits widened to 8, the top bits repeated below.
unsigned widen5(unsigned v) { return (v & 31) << 3 | (v & 31) >> 2; }

// A TGA colour of 2, 3 or 4 bytes: blue first; 16 bits hold 5 a channel.
Colour tga_colour(const uint8_t* p, int bytes)
{
    if (bytes == 2) {
        unsigned v = le16(p);
        return {uint8_t(widen5(v >> 10)), uint8_t(widen5(v >> 5)), uint8_t(widen5(v))};
    }
    return on_black(p[2], p[1], p[0], bytes == 4 ? p[3] : 255);
}

std::string cut_short(int64_t has, int64_t needs)
{
    return "it is cut short: " + std::to_string(has) + " bytes of pixels where its header calls for " +
           (needs > 0 ? std::to_string(needs) : "more");
}

bool read_bmp(Reader& in, RgbPicture* out, std::string* error)
{
    uint8_t h[14 + 124];
    if (!in.take(h, 18)) {
        *error = "it is cut short inside its header";
        return false;
    }
    const uint32_t info_size = le32(h + 14);
    if (info_size != 40 && info_size != 52 && info_size != 56 && info_size != 108 && info_size != 124) {
        *error = "its " + std::to_string(info_size) + "-byte info header is of a form rawconv does not read";
        return false;
    }
    if (!in.take(h + 18, info_size - 4)) {
        *error = "it is cut short inside its header";
        return false;
    }
    const uint8_t* info = h + 14;
    const int64_t width = int32_t(le32(info + 4)), signed_height = int32_t(le32(info + 8));
    const int64_t height = signed_height < 0 ? -signed_height : signed_height;
    const unsigned bits = le16(info + 14), compression = le32(info + 16);
    uint32_t colours_used = le32(info + 32);
    if (!picture_size_ok(width, height, false, error)) return false;
    if (le16(info + 12) != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) {
        *error = "its " + std::to_string(bits) + " bits a pixel are not among the 1, 4, 8, 24 and 32 rawconv reads";
        return false;
    }
    // Bit masks follow a 40-byte header, or sit in the larger ones.
    uint8_t masks[16] = {};
    int64_t header_end = 14 + info_size;
    if (compression == 3) {
        if (info_size == 40) {
            if (!in.take(masks, 12)) {
                *error = "it is cut short inside its header";
                return false;
            }
            header_end += 12;
        } else {
            std::copy_n(info + 40, info_size >= 56 ? 16 : 12, masks);
        }
    }
    const bool standard_masks = le32(masks) == 0xFF0000 && le32(masks + 4) == 0xFF00 && le32(masks + 8) == 0xFF &&
                                (le32(masks + 12) == 0 || le32(masks + 12) == 0xFF000000);
    if (compression != 0 && !(compression == 3 && bits == 32 && standard_masks)) {
        *error = "it is a compressed or bit-masked BMP (method " + std::to_string(compression) +
                 "), which rawconv does not read: save it uncompressed or as PNG";
        return false;
    }
    const bool alpha = compression == 3 && le32(masks + 12) == 0xFF000000;

    std::array<Colour, 256> palette{};
    if (bits <= 8) {
        if (colours_used == 0) colours_used = 1u << bits;
        if (colours_used > 1u << bits) {
            *error = "its palette of " + std::to_string(colours_used) + " colours is too long for " +
                     std::to_string(bits) + " bits a pixel";
            return false;
        }
        for (uint32_t i = 0; i < colours_used; ++i) {
            uint8_t e[4];
            if (!in.take(e, 4)) {
                *error = "it is cut short inside its palette";
                return false;
            }
            palette[i] = {e[2], e[1], e[0]};
        }
        header_end += 4 * int64_t(colours_used);
    }
    const int64_t offset = le32(h + 10);
    if (offset < header_end || !in.skip(offset - header_end)) {
        *error = "its pixels are said to start at byte " + std::to_string(offset) + ", outside the file after its header";
        return false;
    }
    const int64_t row_bytes = (width * bits + 31) / 32 * 4;
    if (in.left < row_bytes * height) {
        *error = cut_short(in.left, row_bytes * height);
        return false;
    }

    out->width = int(width);
    out->height = int(height);
    out->rgb.assign(size_t(width * height) * 3, 0);
    std::vector<uint8_t> row(static_cast<size_t>(row_bytes));
    for (int64_t i = 0; i < height; ++i) {
        if (!in.take(row.data(), row.size())) {
            *error = "it could not be read to its end";
            return false;
        }
        uint8_t* dst = out->rgb.data() + size_t((signed_height < 0 ? i : height - 1 - i) * width) * 3;
        for (int64_t x = 0; x < width; ++x, dst += 3) {
            Colour c;
            if (bits <= 8) {
                unsigned bit = unsigned(x * bits);
                c = palette[(row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1)];
            } else {
                const uint8_t* p = row.data() + x * (bits / 8);
                c = on_black(p[2], p[1], p[0], alpha ? p[3] : 255);
            }
            dst[0] = c.r, dst[1] = c.g, dst[2] = c.b;
        }
    }
    return true;
}

bool read_tga(Reader& in, RgbPicture* out, std::string* error)
{
    uint8_t h[18];
    if (!in.take(h, 18) || !tga_sniff(h, 18)) {
        *error = "it is not a TGA picture of a form rawconv reads";
        return false;
    }
    const int kind = h[2] & 7, map_first = int(le16(h + 3)), map_length = int(le16(h + 5)), map_bits = h[7];
    const bool run_length = h[2] & 8, top_first = h[17] & 0x20, right_first = h[17] & 0x10;
    const int64_t width = le16(h + 12), height = le16(h + 14);
    const int bytes = (h[16] + 7) / 8, map_bytes = (map_bits + 7) / 8;
    if (!picture_size_ok(width, height, false, error)) return false;
    if (!in.skip(h[0])) {
        *error = "it is cut short inside its header";
        return false;
    }
    std::vector<Colour> palette;
    if (h[1] == 1) {
        for (int i = 0; i < map_length; ++i) {
            uint8_t e[4] = {};   // the bytes past a 2- or 3-byte entry are never read
            if (!in.take(e, size_t(map_bytes))) {
                *error = "it is cut short inside its colour map";
                return false;
            }
            if (kind == 1) palette.push_back(tga_colour(e, map_bytes));
        }
    }
    // A run-length packet of at most 128 pixels takes at least 1 + bytes.
    const int64_t pixels = width * height;
    if ((!run_length && in.left < pixels * bytes) || (run_length && (in.left + bytes) / (1 + bytes) * 128 < pixels)) {
        *error = cut_short(in.left, run_length ? 0 : pixels * bytes);
        return false;
    }

    out->width = int(width);
    out->height = int(height);
    out->rgb.assign(size_t(pixels) * 3, 0);
    auto colour = [&](const uint8_t* p) {
        if (kind == 3) return Colour{p[0], p[0], p[0]};
        if (kind == 2) return tga_colour(p, bytes);
        int i = p[0] - map_first;
        return i >= 0 && i < int(palette.size()) ? palette[size_t(i)] : Colour{};
    };
    auto put = [&](int64_t i, Colour c) {
        int64_t y = i / width, x = i % width;
        if (!top_first) y = height - 1 - y;
        if (right_first) x = width - 1 - x;
        uint8_t* dst = out->rgb.data() + size_t(y * width + x) * 3;
        dst[0] = c.r, dst[1] = c.g, dst[2] = c.b;
    };
    if (!run_length) {
        std::vector<uint8_t> row(size_t(width * bytes));
        for (int64_t i = 0; i < pixels; i += width) {
            if (!in.take(row.data(), row.size())) {
                *error = "it could not be read to its end";
                return false;
            }
            for (int64_t x = 0; x < width; ++x) put(i + x, colour(row.data() + x * bytes));
        }
        return true;
    }
    uint8_t packet, p[4];
    for (int64_t i = 0; i < pixels;) {
        if (!in.take(&packet, 1)) break;
        int64_t count = std::min<int64_t>((packet & 127) + 1, pixels - i);
        if (packet & 128) {
            if (!in.take(p, size_t(bytes))) break;
            for (Colour c = colour(p); count > 0; --count) put(i++, c);
        } else {
            for (; count > 0 && in.take(p, size_t(bytes)); --count) put(i++, colour(p));
            if (count > 0) break;
        }
        if (i == pixels) return true;
    }
    *error = "it is cut short: its run-length data ends before its last pixel";
    return false;
}
}

bool tga_sniff(const uint8_t* b, size_t size)
{
    if (size < 18 || b[1] > 1) return false;
    const int kind = b[2] & ~8, map_bits = b[7], bits = b[16];
    const bool map_ok = b[1] == 0 || map_bits == 15 || map_bits == 16 || map_bits == 24 || map_bits == 32;
    if (!map_ok) return false;
    if (kind == 1) return b[1] == 1 && bits == 8;
    if (kind == 2) return bits == 15 || bits == 16 || bits == 24 || bits == 32;
    if (kind == 3) return bits == 8;
    return false;
}

bool bmp_tga_read(FILE* f, BmpTga format, RgbPicture* out, std::string* error)
{
    // The stream's length, by seeking: a file's, or that of a picture in memory.
    long length = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
    if (length < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        *error = "it could not be read";
        return false;
    }
    auto in = std::make_unique<Reader>(Reader{f, int64_t(length), {}});
    return format == BmpTga::bmp ? read_bmp(*in, out, error) : read_tga(*in, out, error);
}
