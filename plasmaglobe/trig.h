// trig.h - the plasma globe's trigonometry: degree/radian conversion in
// extended precision, and fixed-point sine, cosine and tangent tables for
// every whole degree (entries scaled by 65 535), filled by trig_init.
#pragma once

#include <cstdint>

// d x pi / 180, with pi the double 3.141592653589793 and 180 a float.
long double deg_to_rad(float d);
