// SPDX-License-Identifier: MIT
// globesaver.cpp - the turning globes as a screensaver hack. It runs
// plasmaglobe, or rawglobe with the Earth, with a pair of your own or with
// any picture (converted as rawconv converts it, and kept converted), in
// the window the screensaver gives it, at the frame rate chosen. The
// program takes globesaver's place (exec), so the screensaver's SIGTERM
// reaches the program that draws, and ends it. A picture chosen that cannot
// be shown (none given, or one that cannot be read) leaves the Earth on the
// screen with a line at its foot that says why, never a failed run that a
// screensaver would report as a crash. Its options are read by
// globesaver_options.h, a converted picture kept by globesaver_cache.h.
#include "globesaver_cache.h"
#include "globesaver_options.h"
#include "temp_file.h"
#include "tools/rawconv_pair.h"

#include <globe/settings.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {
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
}

int main(int argc, char** argv)
{
    SaverOptions options;
    if (int status = globesaver_read_options(argc, argv, &options); status >= 0) return status;
    const std::string &show = options.show, &picture = options.picture;

    // The window to draw in, as screensavers give it.
    const char* given = std::getenv("XSCREENSAVER_WINDOW");
    std::string window = !options.window_id.empty() ? options.window_id : given && *given ? given : options.root ? "root" : "";
    if (!window.empty()) {
        setenv("GLOBE_VIDEO", "window", 1);
        setenv("GLOBE_WINDOW", window.c_str(), 1);
    }
    if (!options.frame_rate.empty()) setenv("GLOBE_FPS", options.frame_rate.c_str(), 1);

    const std::string folder = own_folder();
    std::string program = folder + "/" GLOBESAVER_TO_BIN "/plasmaglobe", pair;
    if (show == "earth") pair = folder + "/" GLOBESAVER_TO_EARTH;
    if (show == "picture") {
        temp_catch_ending_signals();   // a conversion cut short leaves no temporary file
        std::string error, note = "No picture was chosen";
        IndexedImage image;
        if (picture.empty()) error = "no picture was chosen (--picture FILE)";
        else if (!(pair = pair_of(picture)).empty() && !read_pair(pair, &image, &error)) pair.clear();
        else if (pair.empty()) pair = globesaver_converted(picture, &error);
        if (pair.empty()) {
            globesaver_fail(error + "; the Earth is shown instead");
            if (!picture.empty()) note = note_for(picture, error);
            setenv("GLOBE_NOTE", note.c_str(), 1);
            pair = folder + "/" GLOBESAVER_TO_EARTH;
        }
    }
    if (!pair.empty()) program = folder + "/" GLOBESAVER_TO_BIN "/rawglobe";

    std::vector<char*> run = {const_cast<char*>("globesaver")};
    if (!pair.empty()) run.push_back(pair.data());
    run.push_back(nullptr);
    execv(program.c_str(), run.data());
    return globesaver_fail("cannot run " + program + ": " + std::strerror(errno));
}
