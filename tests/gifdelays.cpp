// SPDX-License-Identifier: MIT
// gifdelays.cpp - tells the shell tests how long a recording shows each
// image: gifdelays FILE prints the delays in hundredths of a second, one a
// line, and exits 0, or the error and 1.
#include "tests/gif_read.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gifdelays FILE\n");
        return 2;
    }
    GifRead gif = read_gif(argv[1]);
    if (!gif.ok) {
        std::printf("%s: %s\n", argv[1], gif.error.c_str());
        return 1;
    }
    for (const GifImage& image : gif.images) std::printf("%d\n", image.delay);
    return 0;
}
