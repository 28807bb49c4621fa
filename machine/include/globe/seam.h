// SPDX-License-Identifier: MIT
// seam.h - the one connection between the emulated PC and the host that
// shows it. The machine hands over every frame its VGA scans out (the 64 000
// colour indices of the screen frame and the DAC's 256 red, green, blue
// triples of 6-bit intensities) and the start and end of graphics mode; the
// host hands back key presses. Nothing else crosses: the time a host needs
// is the one each call hands it.
//
// A host fills a SeamHost and attaches it before main runs, so that the
// settings can be checked against it at start-up:
//   const SeamHost mine = {begin, frame, end, keys};
//   [[gnu::constructor(101)]] void attach() { seam_attach(&mine); }
// A program with no host attached runs headless. The pointers handed over
// are the machine's and are valid only during the call.
#pragma once

#include <cstdint>

struct SeamHost {
    // Mode 13h was entered at clock time `ns`.
    void (*graphics_begin)(uint64_t ns);
    // The VGA scanned this frame out at clock time `ns`; it stays on the
    // screen until the next.
    void (*frame)(const uint8_t* pixels, const uint8_t* dac, uint64_t ns);
    // Graphics mode ends at `ns`, the screen standing as given.
    void (*graphics_end)(const uint8_t* pixels, const uint8_t* dac, uint64_t ns);
    // Hands the keys pressed meanwhile to seam_key, waiting up to
    // `timeout_ms` for one when there are none; the clock read `ns` as the
    // machine asked.
    void (*gather_keys)(int timeout_ms, uint64_t ns);
    // Optional: returns once the clock reads `ns`, for a host that must get
    // the processor back while the machine waits (a browser page's loop
    // stops while code runs). Without it the machine sleeps the thread. On
    // the virtual clock it is called too, the clock reading `ns` already.
    void (*sleep_until)(uint64_t ns) = nullptr;
};

// Attaches the host (null detaches it); the last one attached is used.
void seam_attach(const SeamHost* host);
// For what stands in for the displays in a program built without them:
// `check` runs once the machine has read its settings at start-up, when no
// host is attached, and refuses what such a program cannot do
// (settings_refuse). The last one set is used.
void seam_check_when_headless(void (*check)());
// One key code into the console's keyboard buffer; keys without a character
// are two codes, 0 and the scan code.
void seam_key(int code);

// A 6-bit DAC intensity as the 8-bit one a screen or picture file shows:
// the top bits repeated below, so 0 stays 0 and 63 becomes 255.
inline uint8_t dac_widen(uint8_t v) { return uint8_t((v << 2) | (v >> 4)); }
// The shape of a pixel as a VGA monitor showed the 320 x 200 screen on its
// 4:3 picture: 5 wide to 6 tall.
constexpr int vga_pixel_width = 5, vga_pixel_height = 6;
