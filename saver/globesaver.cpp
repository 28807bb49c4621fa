// SPDX-License-Identifier: MIT
// globesaver.cpp - the turning globes as a screensaver hack. It runs
// plasmaglobe, or rawglobe with the Earth, with a pair of your own or with
// any picture (converted as rawconv converts it, and kept converted), in
// the window the screensaver gives it, at the frame rate chosen. The
// program takes globesaver's place (exec), so the screensaver's SIGTERM
// reaches the program that draws, and ends it. A picture chosen that cannot
// be shown (none given, or one that cannot be read) leaves the Earth on the
// screen with a line at its foot that says why, never a failed run that a
// screensaver would report as a crash.
#include "tools/rawconv_convert.h"
#include "rawglobe/open_file.h"
#include "temp_file.h"
#include "tools/rawconv_pair.h"

#include <globe/settings.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {
const char* help = R"(Usage: globesaver [--root | --window-id ID] [--show plasma|earth|picture]
                  [--picture FILE] [--frame-rate N]
       globesaver --help

Shows the turning globe as a screensaver: in the window given by
--window-id, else in the one $XSCREENSAVER_WINDOW names, else with --root
on the whole screen, else in a window of its own. It runs until it is sent
SIGTERM (or, in a window of its own, until a key ends it).

  --show plasma   the plasma globe (the default without --picture)
  --show earth    the Earth that comes with the globes
  --show picture  the picture FILE (the default with --picture); without
                  one, or when it cannot be shown, the Earth with a line
                  that says why
  --picture FILE  a NAME.raw / NAME.pal pair (FILE is NAME, NAME.raw or
                  NAME.pal), or any picture rawconv reads, converted as
                  `rawconv FILE NAME` converts it; the converted pair is kept
                  in $XDG_CACHE_HOME/globesaver (~/.cache/globesaver) until
                  another picture is chosen, the picture changes or the
                  kept pair is not what its stamp says
  --frame-rate N  frames per second, as GLOBE_FPS: 0 to 1000, 0 as fast as
                  the machine allows; default 70

The other GLOBE_ settings of plasmaglobe(6) apply as they do there.
)";

constexpr const char* name = "globesaver";

int fail(const std::string& message, int status = 1)
{
    std::fprintf(stderr, "%s: %s\n", name, message.c_str());
    return status;
}

int usage_error(const std::string& message) { return fail(message + " (globesaver --help shows the usage)", 2); }

// The folder globesaver was run from, where the paths to the programs and
// the Earth begin.
std::string own_folder()
{
    std::error_code e;
    return std::filesystem::read_symlink("/proc/self/exe", e).parent_path().string();
}

// The NAME of the pair FILE stands for, or "" when FILE is no pair's.
std::string pair_of(const std::string& file)
{
    if (pair_name(file) != file) return pair_name(file);
    struct stat st;
    return stat((file + ".raw").c_str(), &st) == 0 ? file : "";
}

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

// The pair of `picture` in the cache, converted first unless it was made
// from this very picture and is still what its stamp says it is; "" with
// `error` set when it cannot be had. The stamp (picture.from) says what
// the cache holds: what the pair was made from (made_from) and each of its
// files' size and SHA-256. It goes before the pair is replaced and comes
// back after, so that a run cut short leaves a pair with no stamp, which
// the next run converts again.
std::string converted(const std::string& picture, std::string* error)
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
    if (!said.empty()) fail(said);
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
    if (!write_stamp(stamp, from + contents, &ignored)) fail(ignored + "; the picture is converted again next time");
    return pair;
}

// The line the screen shows (GLOBE_NOTE) for `error`, a failure to show
// `picture`: the picture by its file name and why, cut to a line.
std::string note_for(const std::string& picture, const std::string& error)
{
    std::string base = std::filesystem::path(picture).filename().string(), note = error;
    if (size_t at = error.rfind(picture + ": "); at != std::string::npos)
        note = base + ": " + error.substr(at + picture.size() + 2);
    else if (size_t at = error.find(picture); at != std::string::npos)
        note = error.substr(0, at) + base + error.substr(at + picture.size());
    for (char& c : note)
        if (c < ' ' || c > '~') c = '?';
    if (note.size() > settings_note_max) {   // cut between words where it can be, and "..." said
        size_t cut = note.find_last_of(' ', settings_note_max - 3);
        note.resize(cut == std::string::npos || cut < settings_note_max / 2 ? settings_note_max - 3 : cut);
        while (!note.empty() && std::ispunct(static_cast<unsigned char>(note.back()))) note.pop_back();
        note += "...";
    }
    return note;
}

// The option `arg` names, with one leading dash (--root and -root alike),
// and its value after an `=`, if any.
std::string option_name(const std::string& arg, std::string* value, bool* has_value)
{
    std::string o = arg.starts_with("--") ? arg.substr(1) : arg;
    size_t eq = o.find('=');
    *has_value = eq != std::string::npos;
    if (*has_value) {
        *value = o.substr(eq + 1);
        o.resize(eq);
    }
    return o;
}
}

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    bool root = false;
    std::string window_id, show, picture, frame_rate;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string value;
        bool has_value = false;
        std::string o = option_name(args[i], &value, &has_value);
        auto take = [&](std::string* into) {
            if (!has_value) {
                if (i + 1 == args.size()) return false;
                value = args[++i];
            }
            *into = value;
            return true;
        };
        if (o == "-help" || o == "-h") {
            std::fputs(help, stdout);
            return 0;
        } else if (o == "-root" && !has_value) {
            root = true;
        } else if (o == "-window-id" || o == "-show" || o == "-picture" || o == "-frame-rate") {
            std::string* into = o == "-window-id" ? &window_id : o == "-show" ? &show : o == "-picture" ? &picture : &frame_rate;
            if (!take(into) || into->empty()) return usage_error(args[i] + " needs a value");
        } else {
            return usage_error(args[i].starts_with("-") ? "unknown option " + args[i] : "no argument " + args[i] + " is taken");
        }
    }
    if (show.empty()) show = picture.empty() ? "plasma" : "picture";
    if (show != "plasma" && show != "earth" && show != "picture")
        return usage_error("--show takes plasma, earth or picture, not " + show);

    // The window to draw in, as screensavers give it.
    const char* given = std::getenv("XSCREENSAVER_WINDOW");
    std::string window = !window_id.empty() ? window_id : given && *given ? given : root ? "root" : "";
    if (!window.empty()) {
        setenv("GLOBE_VIDEO", "window", 1);
        setenv("GLOBE_WINDOW", window.c_str(), 1);
    }
    if (!frame_rate.empty()) setenv("GLOBE_FPS", frame_rate.c_str(), 1);

    const std::string folder = own_folder();
    std::string program = folder + "/" GLOBESAVER_TO_BIN "/plasmaglobe", pair;
    if (show == "earth") pair = folder + "/" GLOBESAVER_TO_EARTH;
    if (show == "picture") {
        temp_catch_ending_signals();   // a conversion cut short leaves no temporary file
        std::string error, note = "No picture was chosen";
        IndexedImage image;
        if (picture.empty()) error = "no picture was chosen (--picture FILE)";
        else if (!(pair = pair_of(picture)).empty() && !read_pair(pair, &image, &error)) pair.clear();
        else if (pair.empty()) pair = converted(picture, &error);
        if (pair.empty()) {
            fail(error + "; the Earth is shown instead");
            if (!picture.empty()) note = note_for(picture, error);
            setenv("GLOBE_NOTE", note.c_str(), 1);
            pair = folder + "/" GLOBESAVER_TO_EARTH;
        }
    }
    if (!pair.empty()) program = folder + "/" GLOBESAVER_TO_BIN "/rawglobe";

    std::vector<char*> run = {const_cast<char*>(name)};
    if (!pair.empty()) run.push_back(pair.data());
    run.push_back(nullptr);
    execv(program.c_str(), run.data());
    return fail("cannot run " + program + ": " + std::strerror(errno));
}
