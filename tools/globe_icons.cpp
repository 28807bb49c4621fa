// SPDX-License-Identifier: MIT
// globe_icons.cpp - a program's installed icons, made at build time from a
// recording of its first second (GLOBE_RECORD) as its window makes its icon
// (globe_icon.h), from all the recording's images and its last one:
// globe_icons RECORDING.gif PREFIX writes PREFIX-N.png, N x N, for each
// installed size. Problems get one line and status 1.
#include "window/globe_icon.h"

#include <globe/facts.h>

#include <png.h>
#include <vips/vips8>

#include <cstdio>
#include <cstring>
#include <string>

namespace {
int fail(const std::string& message)
{
    std::fprintf(stderr, "globe_icons: %s\n", message.c_str());
    return 1;
}
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: globe_icons RECORDING.gif PREFIX\n");
        return 2;
    }
    if (VIPS_INIT(argv[0]) != 0) return fail(vips_error_buffer());
    const std::string prefix = argv[2];
    try {
        // Every image of the recording, drawn as a player draws it, one
        // under the other.
        vips::VImage pages = vips::VImage::gifload(argv[1], vips::VImage::option()->set("n", -1));
        if (pages.width() != 320 || pages.height() % 200 != 0) return fail(std::string(argv[1]) + " is no recording of the screen");
        pages = pages.bands() == 4 ? pages.cast(VIPS_FORMAT_UCHAR) : pages.bandjoin_const({255}).cast(VIPS_FORMAT_UCHAR);
        size_t size = 0;
        auto* bytes = static_cast<uint8_t*>(pages.write_to_memory(&size));
        IconWatch watch;
        std::vector<uint32_t> frame(pc_frame_bytes);
        for (int page = 0; page < pages.height() / pc_screen_height; ++page) {
            std::memcpy(frame.data(), bytes + size_t(page) * pc_frame_bytes * 4, pc_frame_bytes * 4);
            icon_watch(&watch, frame.data());
        }
        g_free(bytes);
        if (!icon_found(watch)) return fail(std::string(argv[1]) + " shows no globe turning");
        for (int side : icon_sizes) {
            std::vector<uint32_t> icon = icon_picture(frame.data(), watch.box, side);
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            image.width = png_uint_32(side);
            image.height = png_uint_32(side);
            image.format = PNG_FORMAT_RGBA;
            std::string path = prefix + "-" + std::to_string(side) + ".png";
            if (!png_image_write_to_file(&image, path.c_str(), 0, icon.data(), 0, nullptr))
                return fail("cannot write " + path + ": " + image.message);
        }
    } catch (const vips::VError& e) {
        return fail(e.what());
    }
    return 0;
}
