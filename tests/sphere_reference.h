// SPDX-License-Identifier: MIT
// sphere_reference.h - the frame the sphere mapper should draw for a W x H
// texture, computed here the plain way: its own tables worked out again
// from the mapper's formulas, each step in the precision they name, then
// one pixel at a time from them. The oracle for tests of the mapper and of
// programs that draw the globe; it shares nothing with sphere_build.
#pragma once

#include <globe/sphere.h>

#include <cstdint>
#include <string>
#include <vector>

// The tables of a W x H texture (rows, radius, half_width, offset and
// row_start; none of the vector loops' pieces).
SphereMap reference_tables(int w, int h);
// The 320 x 200 screen frame, black but for the sphere of a W x H texture
// drawn with `texture` at `phase`. The texture is its bytes in a zeroed
// 64 KiB block, as the programs hold it.
std::vector<uint8_t> reference_frame(int w, int h, const std::string& texture, int phase);
