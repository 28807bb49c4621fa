// SPDX-License-Identifier: MIT
// rawconv_pair.h - the NAME.raw / NAME.pal pair on disk: writing one so that
// no half-written pair is ever left, and reading one back with the checks
// rawglobe makes.
//
//   std::string name = pair_name("assets/earth.raw");    // "assets/earth"
//   if (!recover_pair("assets/earth", &said, &error)) ... // said: what a run cut short left, put right
//   if (!write_pair("assets/earth", image, &error)) ...
//   if (!read_pair("assets/earth", &image, &error)) ...
#pragma once

#include "tools/rawconv_quantize.h"

#include <string>

// The pair's NAME for what a user gives: NAME itself, or one of its two
// files (photo.raw and photo.pal both mean photo).
std::string pair_name(const std::string& given);

// Both files are written in full beside their targets, then put in place
// together (temp_commit_both): a failure leaves the old pair as it was, or
// no pair where there was none, and no temporary file. While they are put
// in place, the note NAME.placing beside them names their temporary files.
bool write_pair(const std::string& name, const IndexedImage& image, std::string* error);

// What a write_pair cut short between placing the two files (a SIGKILL, a
// power cut) left, from its note NAME.placing: the new pair put in place,
// or the old one back, and the temporary files and the note removed.
// `said` gets one line saying which, "" when there was no note.
bool recover_pair(const std::string& name, std::string* said, std::string* error);

// Accepts what rawglobe shows: a NAME.raw whose length is its header's
// 4 + W x H, with W from 1 to 1143, H at least 1, W x H at most 65532, and
// a NAME.pal of at least 768 bytes (its intensities kept to their low 6
// bits, as the DAC keeps them).
bool read_pair(const std::string& name, IndexedImage* out, std::string* error);

// As read_pair, for a pair kept by a program in a folder of its own: a
// symbolic link at either file's name is refused, not followed; and
// `contents` gets what the pair holds, a line for each file with its size
// and the SHA-256 of the bytes rawglobe takes from it.
bool read_own_pair(const std::string& name, IndexedImage* out, std::string* contents, std::string* error);
