// SPDX-License-Identifier: MIT
// rawconv_pair.cpp - see rawconv_pair.h. The .raw header is raw.h's; the
// .pal file is 256 entries of red, green, blue.
#include "tools/rawconv_pair.h"

#include "rawglobe/open_file.h"
#include "temp_file.h"
#include "tools/rawconv_size.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {
// The note write_pair keeps beside the pair while it puts it in place.
std::string note_of(const std::string& name) { return name + ".placing"; }

std::string raw_bytes(const IndexedImage& image)
{
    uint8_t header[raw_header_bytes];
    raw_put_field(header, int16_t(image.width));
    raw_put_field(header + 2, int16_t(image.height));
    std::string bytes(header, header + raw_header_bytes);
    bytes.append(image.pixels.begin(), image.pixels.end());
    return bytes;
}

// Writes `bytes` to a temporary file beside `target`, ready to be renamed.
bool write_temp(const std::string& target, const std::string& bytes, TempFile* temp, std::string* error)
{
    if (!temp_create(target, temp, error)) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), temp->stream) != bytes.size()) {
        *error = "cannot write " + target + ": " + std::strerror(errno);
        temp_discard(temp);
        return false;
    }
    if (!temp_finish(temp, error)) {
        temp_discard(temp);
        return false;
    }
    return true;
}

// Reads up to `limit` bytes of a regular file and tells its whole size.
bool read_start(const std::string& path, size_t limit, bool follow_links, std::string* bytes, size_t* size,
                std::string* error)
{
    FILE* f = open_regular_file(path.c_str(), follow_links);
    struct stat st;
    if (!f || fstat(fileno(f), &st) != 0) {
        bool exists = (follow_links ? stat : lstat)(path.c_str(), &st) == 0;
        *error = "cannot open " + path + ": " + (exists ? "not a regular file" : std::strerror(errno));
        if (f) std::fclose(f);
        return false;
    }
    *size = size_t(st.st_size);
    bytes->resize(std::min(limit, *size));
    size_t got = std::fread(bytes->data(), 1, bytes->size(), f);
    std::fclose(f);
    if (got != bytes->size()) {
        *error = "cannot read " + path;
        return false;
    }
    return true;
}

// A file's line in read_own_pair's `contents`.
std::string contents_line(const std::string& ending, size_t size, const std::string& bytes)
{
    std::unique_ptr<gchar, decltype(&g_free)> sha256(
        g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size()),
        g_free);
    return ending + ' ' + std::to_string(size) + ' ' + sha256.get() + '\n';
}

bool read_pair_files(const std::string& name, bool follow_links, IndexedImage* out, std::string* contents,
                     std::string* error)
{
    const std::string raw = name + ".raw", pal = name + ".pal";
    std::string raw_data, pal_data;
    size_t raw_size = 0, pal_size = 0;
    if (!read_start(raw, raw_header_bytes + max_texels, follow_links, &raw_data, &raw_size, error) ||
        !read_start(pal, pc_dac_bytes, follow_links, &pal_data, &pal_size, error))
        return false;
    if (raw_size < size_t(raw_header_bytes)) {
        *error = raw + " is shorter than its " + std::to_string(raw_header_bytes) + "-byte header";
        return false;
    }
    const auto* header = reinterpret_cast<const uint8_t*>(raw_data.data());
    int w = raw_field(header), h = raw_field(header + 2);
    if (long(raw_size) != raw_header_bytes + long(w) * h) {
        *error = raw + " is " + std::to_string(raw_size) + " bytes long, not the " + std::to_string(raw_header_bytes) +
                 " + " + std::to_string(w) +
                 " x " + std::to_string(h) + " its header calls for";
        return false;
    }
    if (!sphere_can_show(w, h) || long(w) * h > max_texels) {
        *error = raw + " is " + std::to_string(w) + " x " + std::to_string(h) + ": rawglobe shows images 1 to " +
                 std::to_string(max_width) + " wide, at least 1 high, of at most " + std::to_string(max_texels) +
                 " bytes";
        return false;
    }
    if (pal_size < pc_dac_bytes) {
        *error = pal + " has " + std::to_string(pal_size) + " bytes, less than the " + std::to_string(pc_dac_bytes) +
                 " of " + std::to_string(pc_dac_colours) + " colours";
        return false;
    }
    out->width = w;
    out->height = h;
    out->pixels.assign(raw_data.begin() + raw_header_bytes, raw_data.end());
    for (int i = 0; i < pc_dac_bytes; ++i) out->palette[i] = uint8_t(pal_data[i]) & 0x3F;
    if (contents) *contents = contents_line("raw", raw_size, raw_data) + contents_line("pal", pal_size, pal_data);
    return true;
}
}

std::string pair_name(const std::string& given)
{
    for (const char* ending : {".raw", ".pal"})
        if (given.size() > 4 && given.ends_with(ending)) return given.substr(0, given.size() - 4);
    return given;
}

bool write_pair(const std::string& name, const IndexedImage& image, std::string* error)
{
    const std::string raw = name + ".raw", pal = name + ".pal";
    TempFile raw_temp, pal_temp;
    std::string pal_bytes(image.palette.begin(), image.palette.end());
    if (!write_temp(raw, raw_bytes(image), &raw_temp, error)) return false;
    if (!write_temp(pal, pal_bytes, &pal_temp, error)) {
        temp_discard(&raw_temp);
        return false;
    }
    if (!temp_commit_both(&raw_temp, raw, &pal_temp, pal, note_of(name), error)) {
        temp_discard(&raw_temp);
        temp_discard(&pal_temp);
        return false;
    }
    return true;
}

bool recover_pair(const std::string& name, std::string* said, std::string* error)
{
    return temp_recover_both(name + ".raw", name + ".pal", note_of(name), said, error);
}

bool read_pair(const std::string& name, IndexedImage* out, std::string* error)
{
    return read_pair_files(name, true, out, nullptr, error);
}

bool read_own_pair(const std::string& name, IndexedImage* out, std::string* contents, std::string* error)
{
    return read_pair_files(name, false, out, contents, error);
}
