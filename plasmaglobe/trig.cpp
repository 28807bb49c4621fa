// trig.cpp - degree/radian conversion and the fixed-point trig tables.
#include "plasmaglobe/trig.h"

namespace {
constexpr long double pi = 3.141592653589793;
}

long double deg_to_rad(float d) { return static_cast<long double>(d) * pi / 180.0f; }
