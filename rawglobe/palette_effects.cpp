// SPDX-License-Identifier: MIT
// palette_effects.cpp - fades, blackout, cross-fade steps and colour cycling
// on the DAC. Every step moves an intensity by at most one unit, so the 64
// steps of a fade always reach black, or a target of 6-bit intensities.
#include <globe/palette.h>

#include <globe/pc.h>
#include <globe/vga.h>

void pal_fade_out_step()
{
    for (int i = 0; i < 256; ++i) {
        uint8_t c[3];
        vga_get_dac(uint8_t(i), &c[0], &c[1], &c[2]);
        for (uint8_t& v : c)
            if (v != 0) --v;
        vga_set_dac(uint8_t(i), c[0], c[1], c[2]);
    }
}

void pal_fade_in_step(const Rgb* target)
{
    for (int i = 0; i < 256; ++i) {
        uint8_t c[3];
        vga_get_dac(uint8_t(i), &c[0], &c[1], &c[2]);
        const uint8_t want[3] = {target[i].red, target[i].green, target[i].blue};
        for (int k = 0; k < 3; ++k)
            if (want[k] > c[k]) ++c[k];
        vga_set_dac(uint8_t(i), c[0], c[1], c[2]);
    }
}

void pal_fade_out(uint16_t delay_ms, Rgb* save_out)
{
    pal_save(save_out);
    for (int step = 0; step < 64; ++step) {
        pc_delay(delay_ms);
        vga_wait_retrace();
        pal_fade_out_step();
    }
}

void pal_fade_in(uint16_t delay_ms, const Rgb* target)
{
    for (int step = 0; step < 64; ++step) {
        pc_delay(delay_ms);
        vga_wait_retrace();
        pal_fade_in_step(target);
    }
}

void pal_blackout(Rgb* save_out)
{
    if (save_out) pal_save(save_out);
    vga_wait_retrace();
    for (int i = 0; i < 256; ++i) vga_set_dac(uint8_t(i), 0, 0, 0);
}

namespace {
// One unit toward the target, the two compared as signed bytes.
uint8_t step_toward(uint8_t value, uint8_t target)
{
    if (int8_t(value) > int8_t(target)) return uint8_t(value - 1);
    if (int8_t(value) < int8_t(target)) return uint8_t(value + 1);
    return value;
}
}

void pal_step(Rgb* current, const Rgb* target, unsigned count, uint16_t delay_ms)
{
    pc_delay(delay_ms);
    vga_wait_retrace();
    if (count > 256) count = 256;
    for (unsigned i = 0; i < count; ++i) {
        Rgb& c = current[i];
        c.red = step_toward(c.red, target[i].red);
        c.green = step_toward(c.green, target[i].green);
        c.blue = step_toward(c.blue, target[i].blue);
        vga_set_dac(uint8_t(i), c.red, c.green, c.blue);
    }
}

void pal_rotate(uint8_t first, int16_t last)
{
    if (last < 0 || last > 255) return;   // the 8-bit counter could never reach it
    uint8_t kept[3];
    vga_get_dac(first, &kept[0], &kept[1], &kept[2]);
    for (uint8_t i = first; i < last; ++i) {
        uint8_t c[3];
        vga_get_dac(uint8_t(i + 1), &c[0], &c[1], &c[2]);
        vga_set_dac(i, c[0], c[1], c[2]);
    }
    vga_set_dac(uint8_t(last), kept[0], kept[1], kept[2]);
}
