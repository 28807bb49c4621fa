// SPDX-License-Identifier: MIT
// sphere_wasm128.h - sphere_draw's path in WebAssembly's 128-bit vectors,
// built where the compiler targets them (-msimd128): the same bytes as the
// plain draw, many pixels an instruction. Private to the sphere module.
#pragma once

#include <globe/sphere.h>

// Draws as sphere_draw does and returns true; or draws nothing and returns
// false for a map without the vector draws' rows (one filled in by hand),
// which the plain draw then takes.
bool sphere_draw_wasm128(const SphereMap& map, const uint8_t* texture, int16_t phase);
