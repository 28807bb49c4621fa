// SPDX-License-Identifier: MIT
// palette.h - colour palettes of 256 Rgb entries: the .pal file, transfers
// to and from the DAC, fades, cross-fade steps and colour cycling.
//
//   Rgb* p = load_pal("earth.pal");   // null on failure; the caller owns it (delete[])
//   pal_set(p);                       // after entering mode 13h
// The effects work on the DAC itself: pal_fade_out / pal_fade_in make 64
// steps of pal_fade_out_step / pal_fade_in_step, each after a pc_delay of
// the given milliseconds and a retrace wait; pal_step moves an in-memory
// palette one unit toward another and shows it; pal_rotate cycles a range.
#pragma once

#include <cstdint>

// One DAC entry; only the low 6 bits of each intensity reach the DAC.
struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
};
static_assert(sizeof(Rgb) == 3);

// A .pal file: 256 entries of red, green, blue, used unchanged; bytes after
// the 768th are ignored. Null, silently, if the file cannot be opened or
// holds less than 768 bytes, or no memory is left.
Rgb* load_pal(const char* name);

// Writes all 256 entries to the DAC at the start of a retrace.
void pal_set(const Rgb* palette);
// Reads all 256 DAC entries.
void pal_save(Rgb* palette_out);

// Saves the DAC into save_out, then fades it to black in 64 steps.
void pal_fade_out(uint16_t delay_ms, Rgb* save_out);
// Fades the DAC toward target in 64 steps; an intensity above the target's
// is left as it is.
void pal_fade_in(uint16_t delay_ms, const Rgb* target);
// One fade step: every DAC intensity that is not 0 goes down by one.
void pal_fade_out_step();
// One fade step: every DAC intensity below the target's (unsigned) goes up
// by one.
void pal_fade_in_step(const Rgb* target);
// Saves the DAC into save_out unless it is null, then, at the start of a
// retrace, makes every entry black.
void pal_blackout(Rgb* save_out);
// One cross-fade step of current's first `count` entries toward target's,
// each intensity compared as a signed byte, shown in the DAC. A count above
// 256 counts as 256: the palettes have no more entries.
void pal_step(Rgb* current, const Rgb* target, unsigned count, uint16_t delay_ms);
// Moves DAC entries first+1 ... last down by one and the old entry `first`
// to `last`; with first > last it copies entry `first` to `last`. A `last`
// outside 0 ... 255 names no entry, and the call then changes nothing.
void pal_rotate(uint8_t first, int16_t last);
