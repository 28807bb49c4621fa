// SPDX-License-Identifier: MIT
// note.h - the note (GLOBE_NOTE): one line of text the screen shows at its
// foot, over each frame as it is scanned out.
#pragma once

#include <globe/settings.h>

#include <cstdint>
#include <string>

// Whether `text` can be a note: 1 to settings_note_max characters, each
// printable ASCII (space to tilde).
bool note_valid(const std::string& text);

// The frame to scan out with `note` (none when empty): `pixels` themselves
// when there is none, else a copy of them with the note over its foot, in
// the brightest colour of `dac`. Valid until the next call.
const uint8_t* note_over(const std::string& note, const uint8_t* pixels, const uint8_t* dac);
