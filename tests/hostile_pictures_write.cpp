// SPDX-License-Identifier: MIT
// hostile_pictures_write.cpp - writes the hostile pictures into a folder,
// to be measured one by one: hostile_pictures_write DIR prints each file's
// name and what rawconv should do with it.
#include "tests/hostile_pictures.h"
#include "tests/run.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: hostile_pictures_write DIR\n");
        return 2;
    }
    for (const HostilePicture& p : hostile_pictures()) {
        write_file(std::string(argv[1]) + "/" + p.file, p.make());
        std::printf("%s\t%s\t%s\n", p.file.c_str(), p.says ? "refused" : "a pair", p.why);
    }
    return 0;
}
