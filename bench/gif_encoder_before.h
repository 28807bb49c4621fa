// SPDX-License-Identifier: MIT
// gif_encoder_before.h - the GIF encoder as it was before it coded its LZW
// data itself, for capture_bench to measure the encoder against (see
// gif_encoder_before.cpp); the same calls as displays/gif_encoder.h.
#pragma once

#include <cstdint>
#include <cstdio>

namespace before {
struct GifEncoder;

GifEncoder* gif_encoder_open(FILE* out, const char** why);
void gif_encoder_set_table(GifEncoder* gif, const uint8_t* palette);
bool gif_encoder_add(GifEncoder* gif, const uint8_t* frame, const uint8_t* palette, unsigned delay_cs,
                     const char** why);
bool gif_encoder_close(GifEncoder* gif, const char** why);
void gif_encoder_discard(GifEncoder* gif);
bool gif_same_picture(const uint8_t* frame, const uint8_t* palette, const uint8_t* other_frame,
                      const uint8_t* other_palette);
}
