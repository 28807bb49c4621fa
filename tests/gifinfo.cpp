// SPDX-License-Identifier: MIT
// gifinfo.cpp - tells the shell tests whether a GIF decodes whole:
//   gifinfo FILE     prints "N images" and exits 0, or the error and 1.
#include "tests/gif_read.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gifinfo FILE\n");
        return 2;
    }
    GifRead gif = read_gif(argv[1]);
    if (!gif.ok || gif.images.empty()) {
        std::printf("%s: %s\n", argv[1], gif.ok ? "no images" : gif.error.c_str());
        return 1;
    }
    std::printf("%zu images\n", gif.images.size());
    return 0;
}
