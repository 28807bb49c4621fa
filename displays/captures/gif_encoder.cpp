// SPDX-License-Identifier: MIT
// gif_encoder.cpp - see gif_encoder.h. giflib writes each image's blocks
// into memory (its output goes to `sink`), around the LZW data gif_lzw
// codes, so that several codings of one image can be compared; the
// smallest is written to the stream at once.
#include "gif_encoder.h"

#include "gif_lzw.h"

#include <globe/seam.h>
#include <globe/facts.h>

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr int width = pc_screen_width, height = pc_screen_height, screen_pixels = width * height;
// The header's pixel shape, width over height, in 64ths less 15: the
// nearest to the VGA's is 38, (38 + 15) / 64 = 0.828 for 5/6 = 0.833.
constexpr int aspect_byte = (64 * vga_pixel_width + vga_pixel_height / 2) / vga_pixel_height - 15;
constexpr uint32_t no_colour = ~0u;     // no 18-bit colour: what the screen shows before the first frame
// Rectangles up to this many pixels are coded both with and without
// transparency and the smallest kept; larger ones are coded one way.
constexpr int both_codings_up_to = 20000;

using Bytes = std::vector<uint8_t>;
using Frame = std::vector<uint8_t>;
using Keys = std::array<uint32_t, 256>;
using Slots = std::array<int16_t, 256>;   // a table slot per DAC index, -1 for none

struct Box {
    int left = width, top = height, right = -1, bottom = -1;   // inclusive
    bool empty() const { return right < left; }
    int w() const { return right - left + 1; }
    int h() const { return bottom - top + 1; }
    int area() const { return w() * h(); }
};
}

struct GifEncoder {
    FILE* file = nullptr;
    GifFileType* gif = nullptr;
    Bytes* sink = nullptr;   // where giflib's output goes

    // The frame being coded.
    Frame frame = Frame(screen_pixels);
    std::array<uint8_t, pc_dac_bytes> palette;

    // What a player shows after the frames written: the last frame coded
    // and the colours of its indices, each an 18-bit key of 6-bit red,
    // green and blue.
    Frame shown = Frame(screen_pixels);
    Keys shown_keys;
    Frame changed = Frame(screen_pixels);

    bool header_written = false;
    std::array<uint8_t, pc_dac_bytes> table_palette;         // whose colours make the global table
    bool table_given = false;
    std::vector<uint32_t> global;                   // the global table's colours
    std::vector<std::pair<uint32_t, int>> lookup;   // the same, sorted, with their slots
    int global_spare = -1;                          // a slot holding no colour, or -1

    // For the palette last seen: the colour and global slot of each index.
    std::array<uint8_t, pc_dac_bytes> keyed_palette;
    bool keyed = false;
    Keys keys;
    Slots global_slot;

    // The image being coded: each pixel's slot, whether it may be
    // transparent instead (fill_matching), the LZW code size for them, the
    // coder's room and its data, and the codings tried.
    std::vector<int16_t> drawn;
    std::vector<uint8_t> optional;
    bool any_optional = false;
    int bits = 8;
    GifLzw lzw;
    Bytes data;
    std::array<Bytes, 3> codings;

    // Why the last call failed: giflib's words, or the system's for a write.
    const char* error = nullptr;
};

namespace {
uint32_t key_at(const uint8_t* palette, int i)
{
    return uint32_t(palette[i * 3] & 63) << 12 | uint32_t(palette[i * 3 + 1] & 63) << 6 | (palette[i * 3 + 2] & 63);
}

// False, noting giflib's reason, when one of its calls failed.
bool coded(GifEncoder& r, int status)
{
    if (status == GIF_OK) return true;
    r.error = GifErrorString(r.gif->Error);
    return false;
}

int table_size(size_t colours)
{
    int size = 2;
    while (size_t(size) < colours) size *= 2;
    return size;
}

int to_sink(GifFileType* gif, const GifByteType* data, int length)
{
    Bytes& sink = *static_cast<GifEncoder*>(gif->UserData)->sink;
    sink.insert(sink.end(), data, data + length);
    return length;
}

bool write_out(GifEncoder& r, const Bytes& bytes)
{
    errno = 0;
    if (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), r.file) == bytes.size()) return true;
    r.error = std::strerror(errno ? errno : EIO);
    return false;
}

// The colour of each DAC index and its slot in the global table, redone
// only when the palette changed.
void refresh_keys(GifEncoder& r)
{
    if (r.keyed && r.keyed_palette == r.palette) return;
    r.keyed_palette = r.palette;
    r.keyed = true;
    for (int i = 0; i < 256; ++i) {
        r.keys[i] = key_at(r.palette.data(), i);
        auto at = std::lower_bound(r.lookup.begin(), r.lookup.end(), std::pair(r.keys[i], 0));
        r.global_slot[i] = at != r.lookup.end() && at->first == r.keys[i] ? int16_t(at->second) : -1;
    }
}

ColorMapObject* make_map(GifEncoder& r, const std::vector<uint32_t>& colours, int size)
{
    ColorMapObject* map = GifMakeMapObject(size, nullptr);
    if (!map) {
        r.error = GifErrorString(E_GIF_ERR_NOT_ENOUGH_MEM);
        return nullptr;
    }
    for (int i = 0; i < size; ++i) {
        uint32_t key = size_t(i) < colours.size() ? colours[i] : 0;
        map->Colors[i] = {dac_widen(uint8_t(key >> 12)), dac_widen(uint8_t(key >> 6 & 63)), dac_widen(uint8_t(key & 63))};
    }
    return map;
}

// The screen with the VGA's pixel shape, the global table (the distinct
// colours of the palette given for it, else of the first frame's) and the
// extension that makes players loop forever.
bool write_header(GifEncoder& r)
{
    r.header_written = true;
    const uint8_t* palette = r.table_given ? r.table_palette.data() : r.palette.data();
    for (int i = 0; i < 256; ++i) {
        uint32_t key = key_at(palette, i);
        auto at = std::lower_bound(r.lookup.begin(), r.lookup.end(), std::pair(key, 0));
        if (at != r.lookup.end() && at->first == key) continue;
        r.lookup.insert(at, {key, int(r.global.size())});
        r.global.push_back(key);
    }
    int size = table_size(r.global.size());
    r.global_spare = size_t(size) > r.global.size() ? int(r.global.size()) : -1;

    Bytes header;
    r.sink = &header;
    ColorMapObject* map = make_map(r, r.global, size);
    r.gif->AspectByte = aspect_byte;
    static const GifByteType loop[3] = {1, 0, 0};   // sub-block 1: play 0 more times, that is for ever
    bool ok = map && coded(r, EGifPutScreenDesc(r.gif, width, height, 8, 0, map)) &&
              coded(r, EGifPutExtensionLeader(r.gif, APPLICATION_EXT_FUNC_CODE)) &&
              coded(r, EGifPutExtensionBlock(r.gif, 11, "NETSCAPE2.0")) && coded(r, EGifPutExtensionBlock(r.gif, 3, loop)) &&
              coded(r, EGifPutExtensionTrailer(r.gif));
    GifFreeMapObject(map);
    return ok && write_out(r, header);
}

// Marks the pixels whose shown colour the frame being coded changes, notes the
// indices they take, and returns the rectangle around them.
Box find_changes(GifEncoder& r, std::array<bool, 256>& used, int& count)
{
    Box box;
    count = 0;
    bool same_colours = r.keys == r.shown_keys;
    for (int y = 0; y < height; ++y) {
        const uint8_t* frame = r.frame.data() + y * width;
        const uint8_t* shown = r.shown.data() + y * width;
        uint8_t* changed = r.changed.data() + y * width;
        if (same_colours && std::memcmp(frame, shown, width) == 0) {
            std::memset(changed, 0, width);
            continue;
        }
        int row_count = 0;
        for (int x = 0; x < width; ++x) {
            changed[x] = r.keys[frame[x]] != r.shown_keys[shown[x]];
            row_count += changed[x];
        }
        if (row_count == 0) continue;
        int first = 0, last = width - 1;
        while (!changed[first]) ++first;
        while (!changed[last]) --last;
        for (int x = first; x <= last; ++x)
            if (changed[x]) used[frame[x]] = true;
        box.left = std::min(box.left, first);
        box.right = std::max(box.right, last);
        box.top = std::min(box.top, y);
        box.bottom = y;
        count += row_count;
    }
    return box;
}

}

// giflib would take the code size of the image's table, but the smallest
// that holds its values codes shorter (a black first frame in a table of
// 256, a transparent slot just past a full table).
int gif_code_bits(int top)
{
    int bits = 2;
    while ((1 << bits) <= top) ++bits;
    return bits;
}

namespace {

// The rectangle's pixels as table slots: unchanged ones as `transparent`
// when that is a slot, the rest through `slot`; false if a colour has none.
bool fill(GifEncoder& r, const Box& box, const Slots& slot, int transparent)
{
    r.drawn.resize(size_t(box.area()));
    r.any_optional = false;
    int16_t* out = r.drawn.data();
    int top = transparent;
    for (int y = box.top; y <= box.bottom; ++y) {
        const uint8_t* frame = r.frame.data() + y * width;
        const uint8_t* changed = r.changed.data() + y * width;
        for (int x = box.left; x <= box.right; ++x) {
            int s = transparent >= 0 && !changed[x] ? transparent : slot[frame[x]];
            if (s < 0) return false;
            top = std::max(top, s);
            *out++ = int16_t(s);
        }
    }
    r.bits = gif_code_bits(top);
    return true;
}

// As fill, except that each unchanged pixel may be drawn or left
// transparent, as the LZW coder chooses.
bool fill_matching(GifEncoder& r, const Box& box, const Slots& slot, int transparent)
{
    const int n = box.area(), w = box.w();
    r.drawn.resize(size_t(n));
    r.optional.resize(size_t(n));
    int top = transparent;
    for (int k = 0; k < n; ++k) {
        size_t at = size_t((box.top + k / w) * width + box.left + k % w);
        bool unchanged = !r.changed[at];
        int drawn = slot[r.frame[at]];
        if (drawn < 0 && unchanged) drawn = transparent;
        if (drawn < 0) return false;
        top = std::max(top, drawn);
        r.drawn[size_t(k)] = int16_t(drawn);
        r.optional[size_t(k)] = unchanged && drawn != transparent;
    }
    r.bits = gif_code_bits(top);
    r.any_optional = true;
    return true;
}

// The filled pixels as one image into `out`, shown for `delay_cs`: its
// graphics control block, its descriptor, the local table if any, the LZW
// data in sub-blocks. In the global table the code size is the pixels' own.
bool put_image(GifEncoder& r, Bytes& out, const Box& box, const std::vector<uint32_t>* local, int transparent,
               unsigned delay_cs, bool search)
{
    out.clear();
    r.sink = &out;
    GraphicsControlBlock control{DISPOSE_DO_NOT, false, int(delay_cs), transparent < 0 ? NO_TRANSPARENT_COLOR : transparent};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (!coded(r, EGifPutExtension(r.gif, GRAPHICS_EXT_FUNC_CODE, 4, extension))) return false;

    ColorMapObject* map = nullptr;
    if (local) {
        map = make_map(r, *local, table_size(local->size() + (transparent >= 0 ? 1 : 0)));
        if (!map) return false;
    } else if (r.gif->Image.ColorMap) {
        GifFreeMapObject(r.gif->Image.ColorMap);   // giflib would drop the last local table unfreed
        r.gif->Image.ColorMap = nullptr;
    }
    // giflib takes the code size from the table the image uses; it has no
    // other way to be told, so the global table's is set for this image.
    int table_bits = r.gif->SColorMap->BitsPerPixel;
    if (!local) r.gif->SColorMap->BitsPerPixel = r.bits;
    int bits = std::max(2, local ? map->BitsPerPixel : r.bits);   // the code size giflib writes
    bool ok = coded(r, EGifPutImageDesc(r.gif, box.left, box.top, box.w(), box.h(), false, map));
    r.gif->SColorMap->BitsPerPixel = table_bits;
    GifFreeMapObject(map);
    if (!ok) return false;
    gif_lzw_code(&r.lzw, {r.drawn.data(), r.any_optional ? r.optional.data() : nullptr, transparent, box.area(), bits}, search,
                 &r.data);
    GifByteType block[256];
    for (size_t at = 0; at < r.data.size(); at += 255) {
        size_t length = std::min<size_t>(255, r.data.size() - at);
        block[0] = GifByteType(length);
        std::memcpy(block + 1, r.data.data() + at, length);
        if (!coded(r, at ? EGifPutCodeNext(r.gif, block) : EGifPutCode(r.gif, bits, block))) return false;
    }
    return coded(r, EGifPutCodeNext(r.gif, nullptr));
}

// Codes the changed rectangle in the global table: with every pixel drawn,
// and with a slot that no changed pixel needs (past the colours when the
// table is full) as the transparent one, the unchanged pixels either all
// transparent or chosen by fill_matching; all three when small enough,
// keeping the smallest. -1 when the global table cannot show it, -2 on an
// error.
int code_in_global(GifEncoder& r, const Box& box, const std::array<bool, 256>& used, int changed_count,
                   unsigned delay_cs)
{
    std::array<bool, 256> slot_needed{};
    for (int i = 0; i < 256; ++i) {
        if (!used[i]) continue;
        if (r.global_slot[i] < 0) return -1;
        slot_needed[r.global_slot[i]] = true;
    }
    int transparent = r.global_spare;
    for (int s = 0; transparent < 0 && s < int(r.global.size()); ++s)
        if (!slot_needed[s]) transparent = s;
    if (transparent < 0 && r.global.size() < 256) transparent = int(r.global.size());
    if (changed_count == box.area()) transparent = -1;   // nothing would be transparent

    // Each coding first with the longest strings alone; the smallest is
    // then coded again with every choice the LZW coder tries.
    int best = -1;
    auto fill_as = [&](int which) {
        return which == 0 ? fill(r, box, r.global_slot, transparent)
             : which == 1 ? fill(r, box, r.global_slot, -1)
                          : fill_matching(r, box, r.global_slot, transparent);
    };
    auto keep = [&](int which) {
        if (which != 1 && transparent < 0) return true;
        if (!fill_as(which)) return true;
        if (!put_image(r, r.codings[which], box, nullptr, which == 1 ? -1 : transparent, delay_cs, false)) return false;
        if (best < 0 || r.codings[which].size() < r.codings[best].size()) best = which;
        return true;
    };
    auto code_transparent = [&] { return keep(0) && keep(2); };
    auto code_opaque = [&] { return keep(1); };
    bool ok;
    if (box.area() <= both_codings_up_to) ok = code_transparent() && code_opaque();
    else if (changed_count * 2 <= box.area()) ok = code_transparent() && (best >= 0 || code_opaque());
    else ok = code_opaque() && (best >= 0 || code_transparent());
    if (ok && best >= 0)
        ok = fill_as(best) && put_image(r, r.codings[best], box, nullptr, best == 1 ? -1 : transparent, delay_cs, true);
    return ok ? best : -2;
}

// Codes the changed rectangle with a local table of the colours the
// changed pixels need and a transparent slot after them; with all 256 of
// them needed, the table is the whole palette and every pixel is drawn.
bool code_in_local(GifEncoder& r, const Box& box, const std::array<bool, 256>& used, int changed_count,
                   unsigned delay_cs)
{
    std::vector<uint32_t> local;
    for (int i = 0; i < 256; ++i)
        if (used[i]) local.push_back(r.keys[i]);
    std::sort(local.begin(), local.end());
    local.erase(std::unique(local.begin(), local.end()), local.end());
    int transparent = changed_count == box.area() || local.size() == 256 ? -1 : int(local.size());
    Slots slot;
    for (int i = 0; i < 256; ++i) {
        auto at = std::lower_bound(local.begin(), local.end(), r.keys[i]);
        slot[i] = at != local.end() && *at == r.keys[i] ? int16_t(at - local.begin()) : -1;
    }
    return fill(r, box, slot, transparent) && put_image(r, r.codings[0], box, &local, transparent, delay_cs, true);
}

// Codes the frame in `frame` and `palette`, shown for `delay_cs`, and
// writes it: the rectangle it changes, or when it changes nothing one
// transparent pixel, which keeps the picture for that time.
bool code_frame(GifEncoder& r, unsigned delay_cs)
{
    if (!r.header_written && !write_header(r)) return false;
    refresh_keys(r);
    std::array<bool, 256> used{};
    int changed_count = 0;
    Box box = find_changes(r, used, changed_count);
    int best;
    if (box.empty()) {
        r.drawn.assign(1, 0);
        r.any_optional = false;
        r.bits = gif_code_bits(0);
        best = put_image(r, r.codings[0], Box{0, 0, 0, 0}, nullptr, 0, delay_cs, false) ? 0 : -2;
    } else {
        best = code_in_global(r, box, used, changed_count, delay_cs);
        if (best == -1) best = code_in_local(r, box, used, changed_count, delay_cs) ? 0 : -2;
    }
    std::swap(r.shown, r.frame);
    r.shown_keys = r.keys;
    return best >= 0 && write_out(r, r.codings[best]);
}
}

bool gif_same_picture(const uint8_t* frame, const uint8_t* palette, const uint8_t* other_frame,
                      const uint8_t* other_palette)
{
    Keys keys, other_keys;
    for (int i = 0; i < 256; ++i) {
        keys[i] = key_at(palette, i);
        other_keys[i] = key_at(other_palette, i);
    }
    if (keys == other_keys && std::memcmp(frame, other_frame, screen_pixels) == 0) return true;
    for (int k = 0; k < screen_pixels; ++k)
        if (keys[frame[k]] != other_keys[other_frame[k]]) return false;
    return true;
}

GifEncoder* gif_encoder_open(FILE* out, const char** why)
{
    auto* e = new GifEncoder;
    e->file = out;
    e->shown_keys.fill(no_colour);
    int error = 0;
    e->gif = EGifOpen(e, to_sink, &error);
    if (!e->gif) {
        *why = GifErrorString(error);
        delete e;
        return nullptr;
    }
    EGifSetGifVersion(e->gif, true);
    return e;
}

void gif_encoder_set_table(GifEncoder* e, const uint8_t* palette)
{
    std::memcpy(e->table_palette.data(), palette, e->table_palette.size());
    e->table_given = true;
}

bool gif_encoder_add(GifEncoder* e, const uint8_t* frame, const uint8_t* palette, unsigned delay_cs, const char** why)
{
    std::memcpy(e->frame.data(), frame, screen_pixels);
    std::memcpy(e->palette.data(), palette, e->palette.size());
    bool ok = code_frame(*e, std::min(delay_cs, gif_max_delay_cs));
    if (!ok) *why = e->error;
    return ok;
}

bool gif_encoder_close(GifEncoder* e, const char** why)
{
    Bytes trailer;
    e->sink = &trailer;
    int error = 0;
    int closed = EGifCloseFile(e->gif, &error);
    e->gif = nullptr;
    bool ok = closed == GIF_OK;
    if (!ok) *why = GifErrorString(error);
    if (ok && !write_out(*e, trailer)) {
        ok = false;
        *why = e->error;
    }
    delete e;
    return ok;
}

void gif_encoder_discard(GifEncoder* e)
{
    Bytes discard;
    e->sink = &discard;
    if (e->gif) EGifCloseFile(e->gif, nullptr);
    delete e;
}
