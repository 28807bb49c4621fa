// SPDX-License-Identifier: MIT
// note.cpp - the note (GLOBE_NOTE): a line of text centred on the screen's
// last 16 rows, in the VGA's 8 x 16 characters and in the brightest colour
// of the DAC as the frame is scanned out, as a monitor shows a message of
// its own over the picture. Display memory is never touched, so what the
// program draws stays exactly as it drew it; without a note every frame
// goes out as it is.
#include "note.h"

#include <globe/facts.h>

#include "vga_font.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int width = pc_screen_width, height = pc_screen_height;
uint8_t frame[width * height];

// The brightest entry of the DAC, by the sum of its intensities; the first
// of those as bright.
uint8_t brightest(const uint8_t* dac)
{
    int best = 0, best_sum = -1;
    for (int i = 0; i < 256; ++i) {
        int sum = dac[3 * i] + dac[3 * i + 1] + dac[3 * i + 2];
        if (sum > best_sum) best = i, best_sum = sum;
    }
    return uint8_t(best);
}
}

bool note_valid(const std::string& text)
{
    return !text.empty() && text.size() <= settings_note_max &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= vga_font_first && c < vga_font_first + vga_font_count; });
}

const uint8_t* note_over(const std::string& note, const uint8_t* pixels, const uint8_t* dac)
{
    if (note.empty()) return pixels;
    std::memcpy(frame, pixels, sizeof frame);
    const uint8_t colour = brightest(dac);
    const int left = (width - int(note.size()) * vga_font_width) / 2, top = height - vga_font_height;
    for (size_t i = 0; i < note.size(); ++i) {
        const uint8_t* glyph = vga_font[note[i] - vga_font_first];
        for (int row = 0; row < vga_font_height; ++row)
            for (int bit = 0; bit < vga_font_width; ++bit)
                if (glyph[row] & (0x80 >> bit)) frame[(top + row) * width + left + int(i) * vga_font_width + bit] = colour;
    }
    return frame;
}
