// SPDX-License-Identifier: MIT
// convert.cpp - the page's picture converter, the module convert.js: a
// picture the browser decoded is made into a NAME.raw / NAME.pal pair as
// rawconv makes one, with rawconv's own size rule and limits
// (tools/rawconv_size.h) and the colour reduction of quantize.h. The page
// calls it through the exports below (page.js, pageConvert).
#include "quantize.h"

#include "tools/rawconv_size.h"

#include <globe/raw.h>

#include <emscripten.h>

#include <string>

extern "C" {
// Null when rawconv reads a picture of `width` x `height` (`held_whole`: a
// GIF, a progressive JPEG or an interlaced PNG), else its one-line reason,
// valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* convert_refusal(int width, int height, int held_whole)
{
    static std::string reason;
    return picture_size_ok(width, height, held_whole != 0, &reason) ? nullptr : reason.c_str();
}

// The size rawconv gives a picture of `width` x `height` on the globe, as
// `out[0]` x `out[1]`, and its NAME.raw file's length as `out[2]`.
EMSCRIPTEN_KEEPALIVE void convert_size(int width, int height, int* out)
{
    const Size size = default_size(width, height);
    out[0] = size.width;
    out[1] = size.height;
    out[2] = raw_header_bytes + size.width * size.height;
}

// The pair of `rgba` (`width` x `height` as convert_size gave, laid on
// black), dithered: the NAME.raw file's 4 + width x height bytes into
// `raw`, the NAME.pal file's 768 into `pal`.
EMSCRIPTEN_KEEPALIVE void convert_pair(const uint8_t* rgba, int width, int height, uint8_t* raw, uint8_t* pal)
{
    raw_put_field(raw, int16_t(width));
    raw_put_field(raw + 2, int16_t(height));
    quant_reduce(rgba, width, height, true, raw + raw_header_bytes, pal);
}
}
