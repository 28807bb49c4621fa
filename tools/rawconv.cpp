// SPDX-License-Identifier: MIT
// rawconv.cpp - turns a picture into a NAME.raw / NAME.pal pair for
// rawglobe (resized, reduced to 256 colours of the DAC's 6 bits), and a
// pair back into an indexed PNG. Problems get one line on standard error
// and a non-zero exit: 2 for a wrong command line, 1 for the rest.
#include "tools/rawconv_convert.h"
#include "tools/rawconv_pair.h"
#include "tools/rawconv_picture.h"
#include "tools/rawconv_png.h"
#include "tools/rawconv_quantize.h"
#include "tools/rawconv_size.h"

#include "temp_file.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace {
const std::string help = R"(Usage: rawconv [--size WxH] [--nearest] [--no-dither] IMAGE NAME
       rawconv --to-png NAME OUT.png
       rawconv --help | --version

Turns the picture IMAGE (PNG, JPEG, BMP, GIF or TGA) into NAME.raw and
NAME.pal, which `rawglobe NAME` shows on the turning globe. A photo is first
turned upright as its EXIF orientation says. The picture is resized to )" + std::to_string(pc_screen_width) + R"(
texels wide keeping its shape (smaller if that would pass )" + std::to_string(raw_max_pixels) + R"( texels),
smoothly, and reduced to )" + std::to_string(pc_dac_colours) + R"( colours of the VGA's 6-bit intensities,
dithered. Transparent parts turn black. NAME may also be given as NAME.raw
or NAME.pal.

The width alone sets the size of the globe: it is the width over pi rows
tall and as many pixels across (101 for 320 texels); the height only says
how finely those rows sample the picture. From 632 texels wide the globe is
taller than the screen's )" + std::to_string(pc_screen_height) + R"( rows and is cut off at the bottom.

Pictures of more than )" + millions(max_picture_pixels) + R"( pixels are refused (GIFs, progressive
JPEGs and interlaced PNGs: )" + millions(max_held_whole_pixels) + R"(), as are pictures with a side longer
than )" + millions(max_picture_side) + R"( pixels and cut-short or damaged files.
BMP and TGA are read in their plain forms: BMP uncompressed, TGA
uncompressed or run-length encoded; save others as PNG.

  --size WxH    resize to W x H instead: W from )" + std::to_string(sphere_min_visible_width) +
                         R"( to )" + std::to_string(sphere_max_width) + R"(, H at least 1,
                W x H at most )" + std::to_string(raw_max_pixels) + R"(
  --nearest     resize without smoothing: each texel takes the colour of the
                nearest pixel, so an enlarged small picture (pixel art) keeps
                its hard edges
  --no-dither   map each pixel to its nearest colour, without dithering
  --to-png NAME OUT.png
                write the pair NAME.raw / NAME.pal as an indexed PNG, to look
                at it or to check that rawglobe can show it
  --help        show this text
  --version     show rawconv's version and those of its libraries

Files are written whole or not at all: a failed or interrupted run leaves
the old pair or picture as it was and no half-written file behind. A
SIGKILL or a power cut just between placing the two files of a pair leaves
the note NAME.placing beside them, from which the next rawconv to NAME
finishes placing them.
)";

int fail(const std::string& message, int status = 1)
{
    std::fprintf(stderr, "rawconv: %s\n", message.c_str());
    return status;
}

int usage_error(const std::string& message) { return fail(message + " (rawconv --help shows the usage)", 2); }

bool png_named(const std::string& path)
{
    if (path.size() < 5) return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end) c = char(std::tolower(static_cast<unsigned char>(c)));
    return end == ".png" && path[path.size() - 5] != '/';
}

int to_png(const std::string& name, const std::string& out)
{
    IndexedImage image;
    std::string error;
    if (!read_pair(name, &image, &error) || !write_png(out, image, &error)) return fail(error);
    return 0;
}

// What a conversion to NAME cut short left is put right first, whether or
// not this one succeeds.
int convert(const std::string& picture_path, const std::string& name, const Size* size, bool nearest, bool dither)
{
    std::string said, error;
    if (!recover_pair(name, &said, &error)) return fail(error);
    if (!said.empty()) fail(said);
    if (!convert_picture(picture_path, name, size, nearest, dither, &error)) return fail(error);
    return 0;
}
}

int main(int argc, char** argv)
{
    temp_catch_ending_signals();   // an interrupted run leaves no temporary file
    std::vector<std::string> args(argv + 1, argv + argc), positional;
    bool dither = true, nearest = false, png = false, options_done = false;
    Size size;
    bool sized = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (options_done || a.empty() || a[0] != '-' || a == "-") {
            positional.push_back(a);
        } else if (a == "--") {
            options_done = true;
        } else if (a == "--help" || a == "-h") {
            std::fputs(help.c_str(), stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("rawconv %s (%s, %s)\n", GLOBE_VERSION, picture_library_version().c_str(),
                        quantize_library_version().c_str());
            return 0;
        } else if (a == "--no-dither") {
            dither = false;
        } else if (a == "--nearest") {
            nearest = true;
        } else if (a == "--to-png") {
            png = true;
        } else if (a == "--size" || a.starts_with("--size=")) {
            std::string value;
            if (a == "--size") {
                if (i + 1 == args.size()) return usage_error("--size needs a value, such as --size 320x160");
                value = args[++i];
            } else {
                value = a.substr(7);
            }
            std::string error;
            if (!parse_size(value, &size, &error)) return usage_error(error);
            sized = true;
        } else {
            return usage_error("unknown option " + a);
        }
    }
    if (positional.size() != 2)
        return usage_error(png ? "--to-png takes a NAME and an OUT.png" : "give a picture and a NAME");
    if (png && (sized || nearest || !dither)) return usage_error("--to-png takes no --size, --nearest or --no-dither");
    if (png && !png_named(positional[1]))
        return usage_error("--to-png writes a PNG: give it a name ending in .png, not " + positional[1]);
    if (png) return to_png(pair_name(positional[0]), positional[1]);
    return convert(positional[0], pair_name(positional[1]), sized ? &size : nullptr, nearest, dither);
}
