// rawconv_pair.h - the NAME.raw / NAME.pal pair on disk: writing one so that
// no half-written pair is ever left, and reading one back with the checks
// rawglobe makes.
//
//   if (!write_pair("assets/earth", image, &error)) ...
//   if (!read_pair("assets/earth", &image, &error)) ...
#pragma once

#include "tools/rawconv_quantize.h"

#include <string>

// Both files are written in full beside their targets, then renamed into
// place; if the second rename fails the first file is removed again, so a
// failure leaves no new NAME.raw beside an old or missing NAME.pal.
bool write_pair(const std::string& name, const IndexedImage& image, std::string* error);

// Accepts what rawglobe shows: a NAME.raw whose length is its header's
// 4 + W x H, with W from 1 to 1143, H at least 1, W x H at most 65532, and
// a NAME.pal of at least 768 bytes (its intensities kept to their low 6
// bits, as the DAC keeps them).
bool read_pair(const std::string& name, IndexedImage* out, std::string* error);
