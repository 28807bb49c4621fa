// SPDX-License-Identifier: MIT
// trig.h - the plasma globe's trigonometry: degree/radian conversion in
// extended precision, and fixed-point sine, cosine and tangent tables for
// every whole degree (entries scaled by 65 535), filled by trig_init.
//
// Call trig_init() once; until then the tables read 0. The module owns them.
#pragma once

#include <cstdint>

// d x pi / 180, with pi the double 3.141592653589793 and 180 a float.
long double deg_to_rad(float d);
// r x 180 / pi, with 180 a float and pi the same double.
long double rad_to_deg(float r);

// Entry i is the function of i degrees times 65 535, truncated toward zero,
// for i = 0 ... 359; entry 360 is 0. The angle is rounded to single
// precision before the function is taken, so 90, 180 and 270 degrees land
// one unit short of full scale. At 90 and 270 degrees the scaled tangent is
// far outside 32 bits and its entry is the low 32 bits of the truncated
// 64-bit value, as at every other angle (-322394421 and 1905562037).
extern int32_t sin_table[361];
extern int32_t cos_table[361];
extern int32_t tan_table[361];

void trig_init();

// Direct look-ups of entry deg: 0 ... 360 read the table, any other angle
// reads 0, as entry 360 does.
int32_t fix_sin(int16_t deg);
int32_t fix_cos(int16_t deg);
int32_t fix_tan(int16_t deg);

// Look-ups of entry |deg rem 360|, the remainder taking the sign of deg: a
// negative angle reads the entry of the positive angle of the same size.
int32_t fix_sin_any(int16_t deg);
int32_t fix_cos_any(int16_t deg);
int32_t fix_tan_any(int16_t deg);
