// SPDX-License-Identifier: MIT
// sphere_reference.h - the frame the sphere mapper should draw, computed
// here the plain way, one pixel at a time from the tables, as the oracle for
// tests of programs that draw the globe.
#pragma once

#include <globe/sphere.h>

#include <cstdint>
#include <string>
#include <vector>

// The 320 x 200 screen frame, black but for the sphere drawn from `map`
// with `texture` at `phase`. The texture is its bytes in a zeroed 64 KiB
// block, as the programs hold it.
std::vector<uint8_t> reference_frame(const SphereMap& map, const std::string& texture, int phase);
