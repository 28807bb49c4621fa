// SPDX-License-Identifier: MIT
// gif_encoder.h - 320 x 200 frames of colour indices, each shown through a
// palette of 256 6-bit red, green, blue triples, coded as an animated GIF
// that loops forever and written to a stream as they come.
//
//   GifEncoder* gif = gif_encoder_open(file, &why);    // null: why says why
//   gif_encoder_add(gif, frame, palette, 7, &why);     // shown for 7 cs
//   gif_encoder_close(gif, &why);   // the file complete; or gif_encoder_discard(gif)
// Both close and discard free the encoder; neither closes the stream.
//
// Each image is the rectangle whose shown colours changed, in the global
// table (the first frame's colours) when it holds them, else in a small
// local table; a frame that changes nothing adds its time to the image
// before it. Every image lasts at least gif_min_delay_cs, and the delays
// still add up to the time the frames were given.
#pragma once

#include <cstdint>
#include <cstdio>

// The shortest delay an image gets: most players slow shorter ones to 10 cs.
constexpr unsigned gif_min_delay_cs = 2;

struct GifEncoder;

GifEncoder* gif_encoder_open(FILE* out, const char** why);
// False, with `why` set, when the stream could not be written.
bool gif_encoder_add(GifEncoder* gif, const uint8_t* frame, const uint8_t* palette, uint64_t delay_cs,
                     const char** why);
bool gif_encoder_close(GifEncoder* gif, const char** why);
void gif_encoder_discard(GifEncoder* gif);
