// SPDX-License-Identifier: MIT
// trig.cpp - degree/radian conversion and the fixed-point trig tables.
// The arithmetic is carried in long double, with the single- and double-
// precision roundings the tables' values depend on made explicitly.
#include <globe/trig.h>

#include <cmath>

int32_t sin_table[361];
int32_t cos_table[361];
int32_t tan_table[361];

namespace {
constexpr long double pi = 3.141592653589793;

// v x 65 535, truncated through a 64-bit integer, keeping its low 32 bits.
int32_t scaled(long double v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(v * 65535.0f)));
}

// Entry `deg` of `table` for 0 ... 360, else 0; negative angles compare as
// large unsigned numbers.
int32_t entry(const int32_t* table, int16_t deg)
{
    uint16_t i = static_cast<uint16_t>(deg);
    return i <= 360 ? table[i] : 0;
}

// |deg rem 360|, the remainder taking the sign of deg.
int16_t wrapped(int16_t deg)
{
    int r = deg % 360;
    return static_cast<int16_t>(r < 0 ? -r : r);
}
}

long double deg_to_rad(float d) { return static_cast<long double>(d) * pi / 180.0f; }

long double rad_to_deg(float r) { return static_cast<long double>(r) * 180.0f / pi; }

void trig_init()
{
    for (int i = 0; i < 360; ++i) {
        double a = static_cast<float>(static_cast<long double>(i) * pi / 180.0f);
        long double angle = a;
        sin_table[i] = scaled(std::sin(angle));
        cos_table[i] = scaled(std::cos(angle));
        tan_table[i] = scaled(std::tan(angle));
    }
}

int32_t fix_sin(int16_t deg) { return entry(sin_table, deg); }
int32_t fix_cos(int16_t deg) { return entry(cos_table, deg); }
int32_t fix_tan(int16_t deg) { return entry(tan_table, deg); }

int32_t fix_sin_any(int16_t deg) { return sin_table[wrapped(deg)]; }
int32_t fix_cos_any(int16_t deg) { return cos_table[wrapped(deg)]; }
int32_t fix_tan_any(int16_t deg) { return tan_table[wrapped(deg)]; }
