// SPDX-License-Identifier: MIT
// rawconv_picture.cpp - see rawconv_picture.h. The format is told from the
// file's first bytes, and a file of any other format is refused before a
// decoder sees it. The size is read from the header alone, checked, and
// only then are pixels decoded: PNG, JPEG and GIF by the library's
// thumbnail operation, which decodes a JPEG already shrunk and streams the
// rest through the resampler, so no whole large picture is ever held.
#include "tools/rawconv_picture.h"

#include "rawglobe/open_file.h"
#include "tools/rawconv_bmp_tga.h"
#include "tools/rawconv_rewritten_code.h"

#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips8>
#include <vips/vector.h>   // after vips8, on whose types it builds

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {
enum class Format { png, jpeg, gif, bmp, tga, other };

Format sniff(const uint8_t* b, size_t n)
{
    if (n >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) return Format::png;
    if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return Format::jpeg;
    if (n >= 6 && (std::memcmp(b, "GIF87a", 6) == 0 || std::memcmp(b, "GIF89a", 6) == 0)) return Format::gif;
    if (n >= 2 && b[0] == 'B' && b[1] == 'M') return Format::bmp;
    if (tga_sniff(b, n)) return Format::tga;
    return Format::other;
}

// The library's name for the loader that reads each format from a source.
const char* loader_of(Format f)
{
    return f == Format::png ? "pngload_source" : f == Format::jpeg ? "jpegload_source" : "gifload_source";
}

// The library's first warning: for some faults it is the only reason given.
std::string first_warning;
// A warning of GLib's object system: an operation was handed a value it
// refused, so its result cannot be trusted.
bool value_refused;

void keep_first_warning(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer)
{
    if (!(level & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL)) || !message) return;
    if (first_warning.empty()) first_warning = message;
    if (domain && std::strcmp(domain, "GLib-GObject") == 0) value_refused = true;
}

// Starts the library once, with every loader blocked but the three used:
// the others are not all made for files from strangers, and none reads an
// advertised format. Its messages, and those of the libraries under it,
// are kept, not shown: a refusal is one line of ours.
bool start_library(std::string* error)
{
    static int started = -1;
    if (started < 0) {
        g_log_set_default_handler(keep_first_warning, nullptr);
        started = VIPS_INIT("rawconv") == 0;
        if (started) {
            vips_cache_set_max(0);
            // The library's vector code may be compiled at run time (by
            // liborc, into pages it maps twice); where such code would run
            // as the pages held it before (under an emulator that misses the
            // writes), the library's plain loops do the work instead.
            if (rewritten_code_goes_stale()) vips_vector_set_enabled(FALSE);
            // One worker thread: with more, this version of the library can
            // lose a loader's error between threads and hand on black pixels.
            vips_concurrency_set(1);
            vips_block_untrusted_set(TRUE);
            vips_operation_block_set("VipsForeignLoad", TRUE);
            for (const char* loader : {"VipsForeignLoadPng", "VipsForeignLoadJpeg", "VipsForeignLoadNsgif"})
                vips_operation_block_set(loader, FALSE);
        }
    }
    if (!started) *error = "the image library could not start: " + std::string(vips_error_buffer());
    return started;
}

// The first line of the library's error, its own wording of the fault, or
// else its first warning.
std::string first_line(const char* text)
{
    std::string s(text);
    s = s.substr(0, s.find('\n'));
    if (s.empty()) s = first_warning.substr(0, first_warning.find('\n'));
    return s.empty() ? "it is damaged" : s;
}

vips::VImage to_size(vips::VImage image, Size size, bool nearest)
{
    if (!nearest) {
        // A whole picture in memory is first averaged in blocks down to
        // twice the size or more, as a JPEG decoder does when it shrinks on
        // loading: resampling 100 million pixels directly takes seconds.
        int x = std::max(1, image.width() / (2 * size.width)), y = std::max(1, image.height() / (2 * size.height));
        if (x > 1 || y > 1) image = image.shrink(x, y);
        return image.thumbnail_image(size.width, vips::VImage::option()
                                                     ->set("height", size.height)
                                                     ->set("size", VIPS_SIZE_FORCE)
                                                     ->set("no_rotate", true));
    }
    return image.resize(double(size.width) / image.width(), vips::VImage::option()
                                                                 ->set("vscale", double(size.height) / image.height())
                                                                 ->set("kernel", VIPS_KERNEL_NEAREST));
}

// Any picture as 8-bit sRGB laid on black, with an opaque alpha band.
bool to_picture(vips::VImage image, Size size, Picture* out)
{
    image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    if (image.has_alpha()) image = image.flatten();
    image = image.cast(VIPS_FORMAT_UCHAR).bandjoin_const({255});
    if (image.width() != size.width || image.height() != size.height || image.bands() != 4) return false;
    size_t bytes = 0;
    std::unique_ptr<void, decltype(&g_free)> memory(image.write_to_memory(&bytes), g_free);
    out->width = size.width;
    out->height = size.height;
    const auto* first = static_cast<const uint8_t*>(memory.get());
    out->rgba.assign(first, first + bytes);
    return out->rgba.size() == size_t(size.width) * size_t(size.height) * 4;
}

// Decodes the picture of `format` from `f` (BMP and TGA) or `source` (the
// rest), which hold the same bytes; one of more than `cap` pixels is refused.
bool decode(FILE* f, const vips::VSource& source, Format format, const Size* given, bool nearest, long cap,
            Picture* out, std::string* reason)
{
    if (format == Format::bmp || format == Format::tga) {
        RgbPicture rgb;
        if (!bmp_tga_read(f, format == Format::bmp ? BmpTga::bmp : BmpTga::tga, &rgb, reason) ||
            !picture_size_ok(rgb.width, rgb.height, false, reason, cap))
            return false;
        Size size = given ? *given : default_size(rgb.width, rgb.height);
        auto image = vips::VImage::new_from_memory(rgb.rgb.data(), rgb.rgb.size(), rgb.width, rgb.height, 3,
                                                   VIPS_FORMAT_UCHAR);
        return to_picture(to_size(image, size, nearest), size, out) || (*reason = "it could not be resized", false);
    }
    // Opening reads the header only; no pixel is decoded before the checks.
    auto header = vips::VImage::new_from_source(source, "[fail_on=error]",
                                                vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
    const char* loader = header.get_string("vips-loader");
    if (std::strcmp(loader, loader_of(format)) != 0) {
        *reason = std::string("it was taken for a picture of another format (") + loader + ")";
        return false;
    }
    bool held_whole = format == Format::gif || (header.get_typeof("interlaced") && header.get_int("interlaced"));
    if (!picture_size_ok(header.width(), header.height(), held_whole, reason, cap)) return false;
    // A photo's EXIF orientation turns it upright before anything else: the
    // size, given or not, is the upright picture's. The turn itself is made
    // on the texels left after resizing, as the thumbnail operation makes it.
    bool turned = vips_image_get_orientation(header.get_image()) != 1;
    bool sideways = vips_image_get_orientation_swap(header.get_image());
    Size size = given ? *given : sideways ? default_size(header.height(), header.width())
                                          : default_size(header.width(), header.height());
    auto thumbnail = [&] {
        return vips::VImage::thumbnail_source(source, size.width, vips::VImage::option()
                                                                      ->set("option_string", "fail_on=error")
                                                                      ->set("height", size.height)
                                                                      ->set("size", VIPS_SIZE_FORCE));
    };
    auto resized_then_turned = [&] {
        vips::VImage image = to_size(header, sideways ? Size{size.height, size.width} : size, nearest);
        return turned ? image.copy_memory().autorot() : image;
    };
    // Only a JPEG shrinks on loading; any other picture held whole is
    // averaged in blocks first, as one in memory is.
    vips::VImage sized = nearest || (held_whole && format != Format::jpeg) ? resized_then_turned() : thumbnail();
    vips_error_clear();
    if (!to_picture(sized, size, out)) return *reason = "it could not be resized", false;
    // Some faults in the data the loaders report without failing.
    if (*vips_error_buffer()) return *reason = first_line(vips_error_buffer()), false;
    return true;
}

// The picture's bytes, from memory or from its file, a window at a time.
struct PictureBytes {
    FILE* f;
    const uint8_t* data;   // null: read from f's file
    uint64_t size;
    std::vector<uint8_t> window;
    uint64_t window_at = 0;

    // n (at most 8) bytes at `at`, or null past the end.
    const uint8_t* at(uint64_t offset, size_t n)
    {
        if (offset > size || size - offset < n) return nullptr;
        if (data) return data + offset;
        if (offset < window_at || offset + n > window_at + window.size()) {
            window.resize(65536);
            ssize_t got = pread(fileno(f), window.data(), window.size(), off_t(offset));
            window.resize(got > 0 ? size_t(got) : 0);
            window_at = offset;
            if (window.size() < n) return nullptr;
        }
        return window.data() + (offset - window_at);
    }
};

// libpng makes room for a chunk, zeroed, at the length it claims before it
// reads a byte of it: 47 bytes claiming 900 MB of text would take 900 MB.
// So each chunk up to the end chunk must lie within the file; a file cut
// short anywhere else is left to the decoder to refuse.
bool png_chunks_within(PictureBytes* in, std::string* reason)
{
    for (uint64_t at = 8;;) {
        const uint8_t* head = in->at(at, 8);
        if (!head) return true;
        uint64_t length = uint64_t(head[0]) << 24 | head[1] << 16 | head[2] << 8 | head[3];
        if (in->size - at - 8 < length + 4) {
            *reason = "it is cut short: a chunk claims " + std::to_string(length) + " bytes, more than the file holds";
            return false;
        }
        if (std::memcmp(head + 4, "IEND", 4) == 0) return true;
        at += 12 + length;
    }
}

// Reads the picture from `f`; for the library's loaders, from `data` when
// it is given (the same bytes in memory), else from the file under `f`.
// `start` is its first bytes. A refusal of the picture is in `reason`.
bool read_picture(FILE* f, const uint8_t* data, size_t bytes, const uint8_t* start, size_t start_size,
                  const Size* size, bool nearest, long cap, Picture* out, std::string* error, std::string* reason)
{
    Format format = sniff(start, start_size);
    if (format == Format::other) {
        *reason = "it is not a PNG, JPEG, BMP, GIF or TGA picture";
        return false;
    }
    struct stat st;
    PictureBytes all{f, data, data ? bytes : fstat(fileno(f), &st) == 0 ? uint64_t(st.st_size) : 0, {}, 0};
    if (format == Format::png && !png_chunks_within(&all, reason)) return false;
    if (!start_library(error)) return false;
    first_warning.clear();
    value_refused = false;
    try {
        auto source = data ? vips::VSource::new_from_memory(data, bytes) : vips::VSource::new_from_descriptor(fileno(f));
        bool ok = decode(f, source, format, size, nearest, cap, out, reason);
        if (ok && value_refused) ok = (*reason = first_line(""), false);
        return ok;
    } catch (const vips::VError& e) {
        *reason = first_line(e.what());
    } catch (const std::bad_alloc&) {
        *reason = "there is not enough memory to decode it";
    }
    return false;
}
}

bool load_picture(const std::string& path, const Size* size, bool nearest, Picture* out, std::string* error)
{
    FILE* f = open_regular_file(path.c_str());
    if (!f) {
        struct stat st;
        bool exists = stat(path.c_str(), &st) == 0;
        *error = "cannot open the picture " + path + ": " + (exists ? "not a regular file" : std::strerror(errno));
        return false;
    }
    uint8_t start[18];
    ssize_t got = pread(fileno(f), start, sizeof start, 0);
    std::string reason;
    bool ok = read_picture(f, nullptr, 0, start, got > 0 ? size_t(got) : 0, size, nearest, max_picture_pixels, out,
                           error, &reason);
    std::fclose(f);
    if (!ok && !reason.empty()) *error = "cannot read the picture " + path + ": " + reason;
    return ok;
}

bool load_picture_data(const uint8_t* data, size_t bytes, const Size* size, bool nearest, long max_pixels,
                       Picture* out, std::string* error)
{
    FILE* f = bytes ? fmemopen(const_cast<uint8_t*>(data), bytes, "rb") : nullptr;
    std::string reason;
    bool ok = false;
    if (bytes && !f) reason = "there is not enough memory to read it";
    else ok = read_picture(f, data, bytes, data, bytes, size, nearest, max_pixels, out, error, &reason);
    if (f) std::fclose(f);
    if (!ok && !reason.empty()) *error = "cannot read the picture: " + reason;
    return ok;
}

std::string picture_library_version()
{
    std::string error;
    const bool vector_code = start_library(&error) && vips_vector_isenabled();
    return std::string("libvips ") + vips_version_string() + (vector_code ? "" : " without its vector code");
}
