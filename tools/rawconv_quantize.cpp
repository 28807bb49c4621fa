// SPDX-License-Identifier: MIT
// rawconv_quantize.cpp - colour reduction through the palette quantizer,
// told to ignore the two low bits of each 8-bit channel so that the colours
// it picks are the ones a 6-bit DAC can show. Black is always among them,
// as entry 0: the screen around the globe keeps colour 0, so it stays black.
// The quantizer runs on one thread: on a picture of at most 65 532 texels
// more threads gain no time, and they spin while they wait, costing the
// processor several times the run's length.
#include "tools/rawconv_quantize.h"

#include <libimagequant.h>
#include <omp.h>

#include <utility>

namespace {
// Swaps the first black entry with entry 0, in the palette and the pixels.
void move_black_to_entry_0(IndexedImage* image)
{
    int black = 0;
    while (black < 256 && (image->palette[black * 3] | image->palette[black * 3 + 1] | image->palette[black * 3 + 2]))
        ++black;
    if (black == 0 || black == 256) return;
    for (int c = 0; c < 3; ++c) std::swap(image->palette[c], image->palette[black * 3 + c]);
    for (uint8_t& p : image->pixels)
        if (p == 0) p = uint8_t(black);
        else if (p == black) p = 0;
}
}

bool quantize(const Picture& picture, bool dither, IndexedImage* out, std::string* error)
{
    omp_set_num_threads(1);
    liq_attr* attr = liq_attr_create();
    if (!attr) {
        *error = "out of memory while choosing the colours";
        return false;
    }
    liq_set_max_colors(attr, 256);
    liq_set_min_posterization(attr, 2);
    liq_image* image = liq_image_create_rgba(attr, picture.rgba.data(), picture.width, picture.height, 0);
    if (image) liq_image_add_fixed_color(image, liq_color{0, 0, 0, 255});
    liq_result* result = nullptr;
    bool ok = image && liq_image_quantize(image, attr, &result) == LIQ_OK;
    if (ok) {
        liq_set_dithering_level(result, dither ? 1.0f : 0.0f);
        out->width = picture.width;
        out->height = picture.height;
        out->pixels.assign(size_t(picture.width) * size_t(picture.height), 0);
        ok = liq_write_remapped_image(result, image, out->pixels.data(), out->pixels.size()) == LIQ_OK;
    }
    if (ok) {
        const liq_palette* palette = liq_get_palette(result);
        out->palette.fill(0);
        for (unsigned i = 0; i < palette->count && i < 256; ++i) {
            out->palette[i * 3 + 0] = palette->entries[i].r >> 2;
            out->palette[i * 3 + 1] = palette->entries[i].g >> 2;
            out->palette[i * 3 + 2] = palette->entries[i].b >> 2;
        }
        move_black_to_entry_0(out);
    } else {
        *error = "the colours could not be chosen";
    }
    if (result) liq_result_destroy(result);
    if (image) liq_image_destroy(image);
    liq_attr_destroy(attr);
    return ok;
}

std::string quantize_library_version() { return std::string("libimagequant ") + LIQ_VERSION_STRING; }
