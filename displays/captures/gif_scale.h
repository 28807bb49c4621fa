// SPDX-License-Identifier: MIT
// gif_scale.h - a recording made at the screen's own 320 x 200 written
// again at a capture scale (capture_scale.h): every image sharp scaled in
// its place, with its own table, delay and transparency, so that each
// picture a player shows is the 320 x 200 one's sharp scaled. The header
// then gives square pixels. Reads the one file and writes the other as it
// goes, holding the few images it codes at once.
//
//   if (!gif_scale(recorded, out, 4, &why)) ...   // why says why
#pragma once

#include <cstdio>

// Reads the GIF `in` (as the recorder writes it: no interlaced image) and
// writes it scaled by `scale` (1 to capture_scale_max) to `out`; false,
// with `why` set, when it could not be read or written. `at_once`: the
// images coded at once, each on a thread of its own; 0 for half the
// processor's cores, 4 at most.
bool gif_scale(FILE* in, FILE* out, int scale, const char** why, int at_once = 0);
