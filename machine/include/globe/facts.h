// SPDX-License-Identifier: MIT
// facts.h - the numbers the whole system shares, each written once: the
// screen of mode 13h, its frame in display memory, the DAC, the keyboard's
// buffer, and the pictures the globe takes. Code says them from here, help
// texts are built from them, and tests/facts_test.cpp holds the manual
// pages to them, so a changed number cannot miss a page.
#pragma once

// Mode 13h's screen in pixels, one byte each.
constexpr int pc_screen_width = 320;
constexpr int pc_screen_height = 200;
// The screen frame: the first 64 000 bytes of display memory, row by row.
constexpr int pc_frame_bytes = pc_screen_width * pc_screen_height;
// The DAC: 256 entries of a red, a green and a blue 6-bit intensity, 768
// bytes, as a .pal file holds them.
constexpr int pc_dac_colours = 256;
constexpr int pc_dac_bytes = 3 * pc_dac_colours;
// The keys the BIOS keyboard buffer holds; one pressed while it is full is
// lost.
constexpr int pc_key_buffer_keys = 15;

// Texture widths the sphere mapper handles: from 7 on the sphere has a
// pixel (below it no row is wider than 0), and above 1143 its radius passes
// 181, where the 16-bit row widths overflow.
constexpr int sphere_min_visible_width = 7;
constexpr int sphere_max_width = 1143;
// Most pixel bytes a .raw image can have: a 64 KiB segment less the 4 bytes
// that the allocator's block header takes.
constexpr unsigned long raw_max_pixels = 65532;
