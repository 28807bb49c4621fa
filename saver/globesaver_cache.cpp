// SPDX-License-Identifier: MIT
// globesaver_cache.cpp - see globesaver_cache.h. The stamp (picture.from)
// says what the cache holds: what the pair was made from and each of its
// files' size and SHA-256. It goes before the pair is replaced and comes
// back after, so that a run cut short leaves a pair with no stamp, which
// the next run converts again.
#include "globesaver_cache.h"

#include "globesaver_options.h"
#include "rawglobe/open_file.h"
#include "tools/rawconv_convert.h"
#include "tools/rawconv_pair.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace {
// A file's size and time, as a line's part.
std::string identity(const struct stat& st)
{
    std::ostringstream part;
    part << st.st_size << ' ' << st.st_mtim.tv_sec << '.' << st.st_mtim.tv_nsec;
    return part.str();
}

// What the converted pair was made from: the picture, and the globesaver
// (and so the conversion) that made it, each by its path, size and time.
// The same line means the same pair.
std::string made_from(const std::string& picture)
{
    std::error_code e;
    std::string path = std::filesystem::canonical(picture, e).string();
    std::string self = std::filesystem::read_symlink("/proc/self/exe", e).string();
    struct stat picture_st, self_st;
    if (e || path.empty() || stat(path.c_str(), &picture_st) != 0 || stat(self.c_str(), &self_st) != 0) return "";
    return path + '\t' + identity(picture_st) + '\t' + self + '\t' + identity(self_st) + '\n';
}

// Makes each missing folder of `path` with mode 0700, as a cache's folders
// are made, and keeps `path` itself to its owner alone (also one an older
// globesaver made with the umask's mode).
bool make_private_folder(const std::string& path, std::string* error)
{
    struct stat st;
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        std::string folder = path.substr(0, end);
        if (stat(folder.c_str(), &st) != 0 && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            *error = "cannot make " + folder + ": " + std::strerror(errno);
            return false;
        }
        if (end == std::string::npos) break;
    }
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool ours = fd >= 0 && fstat(fd, &st) == 0 && st.st_uid == geteuid();
    bool kept = ours && ((st.st_mode & 077) == 0 || fchmod(fd, 0700) == 0);
    if (!kept)
        *error = "cannot keep the converted picture in " + path + ": " +
                 (fd >= 0 && !ours ? "it belongs to another user" : std::strerror(errno));
    if (fd >= 0) close(fd);
    return kept;
}

// The stamp's text, "" when there is none or it is not a regular file.
std::string read_stamp(const std::string& path)
{
    FILE* f = open_regular_file(path.c_str(), false);
    if (!f) return "";
    std::string text;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < 65536;) text.append(buffer, got);
    std::fclose(f);
    return text;
}

// A stamp cut short names no pair, so it needs no temporary file: it is
// written in place, never through a link.
bool write_stamp(const std::string& path, const std::string& text, std::string* error)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    ssize_t put = fd >= 0 ? write(fd, text.data(), text.size()) : -1;
    if (put >= 0 && size_t(put) != text.size()) errno = ENOSPC;
    bool written = put >= 0 && size_t(put) == text.size();
    int why = errno;
    if (fd >= 0 && close(fd) != 0 && written) written = false, why = errno;
    if (!written) *error = "cannot write " + path + ": " + std::strerror(why);
    return written;
}
}

// Converted unless the pair was made from this very picture (made_from)
// and is still what its stamp says it is.
std::string globesaver_converted(const std::string& picture, std::string* error)
{
    std::string cache;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') cache = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) cache = std::string(home) + "/.cache";
    else {
        *error = "cannot keep the converted picture: neither XDG_CACHE_HOME nor HOME is set";
        return "";
    }
    cache += "/globesaver";
    if (!make_private_folder(cache, error)) return "";
    const std::string pair = cache + "/picture", stamp = pair + ".from", from = made_from(picture);
    std::string said, contents, ignored;
    if (!recover_pair(pair, &said, error)) return "";
    if (!said.empty()) globesaver_fail(said);
    IndexedImage image;
    if (!from.empty() && read_own_pair(pair, &image, &contents, &ignored) && read_stamp(stamp) == from + contents)
        return pair;
    if (unlink(stamp.c_str()) != 0 && errno != ENOENT) {
        *error = "cannot remove " + stamp + ": " + std::strerror(errno);
        return "";
    }
    if (!convert_picture(picture, pair, nullptr, false, true, error)) return "";
    if (from.empty()) return pair;   // the picture cannot be told again: converted each time
    if (!read_own_pair(pair, &image, &contents, error)) return "";
    // Without its stamp the pair is converted again next time: it is shown.
    if (!write_stamp(stamp, from + contents, &ignored))
        globesaver_fail(ignored + "; the picture is converted again next time");
    return pair;
}
