// SPDX-License-Identifier: MIT
// hostile_pictures.h - pictures a stranger could hand rawconv: headers that
// promise sizes beyond reason or none at all, cut-short and damaged data,
// formats it does not advertise, and valid pictures at the edge of what it
// takes. Most are a few hundred bytes. The table serves the test, which runs
// rawconv on each, and hostile_pictures_write, which puts them in a folder
// to be measured with /usr/bin/time -v.
//
//   for (const HostilePicture& p : hostile_pictures()) write_file(dir + "/" + p.file, p.make());
#pragma once

#include "tests/picture_files.h"

#include <functional>
#include <string>
#include <vector>

struct HostilePicture {
    std::string file;   // its name; rawconv goes by the content, not the ending
    const char* why;
    std::function<std::string()> make;
    const char* says;   // a word of the one-line refusal; null when a pair is made
    int width = 0, height = 0;   // the pair's size, when one is made
    Colour colour{};             // then the 6-bit colour of its every texel
    long most_mb = 0;            // when not 0, the most memory rawconv may take for it
};

std::vector<HostilePicture> hostile_pictures();
