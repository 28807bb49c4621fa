// SPDX-License-Identifier: MIT
// terminal_kitty.cpp - one kitty graphics image a frame: its red, green and
// blue bytes deflated (o=z), in base64 chunks of at most 4096 bytes as the
// protocol asks. Image and placement keep one id each, so every frame
// replaces the last in place, and the cursor stays where it was (C=1).
#include "terminal_kitty.h"

#include <glib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

bool terminal_kitty_image(const uint8_t* frame, const uint32_t* colour, int cols, int rows, std::string& out)
{
    static uint8_t rgb[64000 * 3];
    for (int i = 0; i < 64000; ++i) std::memcpy(rgb + 3 * i, &colour[frame[i]], 3);
    uLongf packed_size = compressBound(sizeof rgb);
    std::vector<Bytef> packed(packed_size);
    if (compress2(packed.data(), &packed_size, rgb, sizeof rgb, Z_BEST_SPEED) != Z_OK) return false;
    gchar* text = g_base64_encode(packed.data(), packed_size);
    const size_t length = std::strlen(text), chunk = 4096;
    for (size_t at = 0; at < length; at += chunk) {
        bool more = at + chunk < length;
        char head[96];
        if (at == 0)
            std::snprintf(head, sizeof head, "\x1b_Ga=T,f=24,s=320,v=200,o=z,i=1,p=1,c=%d,r=%d,C=1,q=2,m=%d;", cols, rows,
                          more ? 1 : 0);
        else
            std::snprintf(head, sizeof head, "\x1b_Gm=%d;", more ? 1 : 0);
        out += head;
        out.append(text + at, std::min(chunk, length - at));
        out += "\x1b\\";
    }
    g_free(text);
    return true;
}
