// SPDX-License-Identifier: MIT
// gif_encoder.h - 320 x 200 frames of colour indices, each shown through a
// palette of 256 6-bit red, green, blue triples, coded as an animated GIF
// that loops forever and written to a stream as they come: each frame an
// image, written at once and shown for the delay it is given.
//
//   GifEncoder* gif = gif_encoder_open(file, &why);    // null: why says why
//   gif_encoder_set_table(gif, palette);               // if not the first frame's
//   gif_encoder_add(gif, frame, palette, 7, &why);     // written, shown for 7 cs
//   gif_encoder_close(gif, &why);   // the file complete; or gif_encoder_discard(gif)
// Both close and discard free the encoder; neither closes the stream.
//
// Each image is the rectangle whose shown colours changed, in the global
// table when it holds them, else in a small local table, coded as small as
// the tries here make it. A frame that changes nothing (gif_same_picture)
// is one transparent pixel: the picture stays for its delay. The delays
// are the caller's to choose. The header gives the pixels the VGA's 5:6
// shape.
#pragma once

#include <cstdint>
#include <cstdio>

// The shortest delay worth giving: most players slow shorter ones to 10 cs.
constexpr unsigned gif_min_delay_cs = 2;
// The longest an image's 16-bit delay holds.
constexpr unsigned gif_max_delay_cs = 65535;

struct GifEncoder;

GifEncoder* gif_encoder_open(FILE* out, const char** why);
// The palette whose colours make the global table, before the first frame;
// without it, the first frame's.
void gif_encoder_set_table(GifEncoder* gif, const uint8_t* palette);
// Writes the frame, shown for `delay_cs` (at most gif_max_delay_cs); false,
// with `why` set, when it could not be coded or written.
bool gif_encoder_add(GifEncoder* gif, const uint8_t* frame, const uint8_t* palette, unsigned delay_cs,
                     const char** why);
bool gif_encoder_close(GifEncoder* gif, const char** why);
void gif_encoder_discard(GifEncoder* gif);

// The LZW code size an image whose values go up to `top` is coded with.
int gif_code_bits(int top);

// Whether two frames show the same colour at every pixel, as a GIF shows
// them; the second would then add nothing to the picture.
bool gif_same_picture(const uint8_t* frame, const uint8_t* palette, const uint8_t* other_frame,
                      const uint8_t* other_palette);
