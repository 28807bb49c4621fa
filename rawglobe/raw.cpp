// SPDX-License-Identifier: MIT
// raw.cpp - loads a .raw image: header, length check against the header,
// then the pixels one byte at a time, reporting each outcome on standard
// output. A file shorter than its header is invalid; pixel data
// beyond raw_max_pixels is refused before anything is read.
#include <globe/raw.h>

#include "open_file.h"

#include <globe/pc.h>

#include <sys/stat.h>

#include <cstdio>

namespace {
// A 16-bit little-endian header field; bytes the file lacks count as 0.
int16_t read_field(FILE* f)
{
    uint8_t bytes[2] = {0, 0};
    size_t got = std::fread(bytes, 1, 2, f);
    (void)got;   // a short header is caught by the length test
    return raw_field(bytes);
}
}

uint8_t* load_raw(const char* name, int16_t* width, int16_t* height)
{
    FILE* f = open_regular_file(name);
    if (!f) {
        std::printf("Cannot open %s\n", name);
        return nullptr;
    }
    *width = read_field(f);
    *height = read_field(f);
    struct stat st;
    unsigned long size = fstat(fileno(f), &st) == 0 ? static_cast<unsigned long>(st.st_size) : 0;
    std::printf("%d , %d : %lu \n", *width, *height, size);

    int32_t pixels = int32_t(*width) * int32_t(*height);
    if (size < raw_header_bytes || int64_t(pixels) != int64_t(size) - raw_header_bytes) {
        std::printf("Invalid file %s\n", name);
        std::fclose(f);
        return nullptr;
    }
    unsigned long count = size - raw_header_bytes;
    if (count > raw_max_pixels) {
        std::printf("%s has %lu bytes of pixels, more than the %lu an image can hold\n", name, count, raw_max_pixels);
        std::fclose(f);
        return nullptr;
    }
    uint8_t* block = count ? pc_segment_alloc() : nullptr;
    if (!block) {
        std::printf("Alloc failed\n");
        std::fclose(f);
        return nullptr;
    }
    for (unsigned long i = 0; i < count; ++i) {
        int c = std::fgetc(f);
        if (c == EOF) break;   // the file shrank while being read: the rest stays 0
        block[i & 0xFFFF] = static_cast<uint8_t>(c);
    }
    std::fclose(f);
    return block;
}
