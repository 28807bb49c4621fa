// SPDX-License-Identifier: MIT
// no_displays.cpp - the displays' place in a program built without them:
// a setting that asks for what only they give (a display other than none,
// a screenshot, a recording) is refused before the program does anything,
// in one line and with status 2. Every program that links the machine has
// it; where a host is attached (the displays, the page) it stands aside.
#include <globe/seam.h>
#include <globe/settings.h>

#include <cstring>
#include <string>

namespace {
const char* const only_the_displays_give[] = {"GLOBE_VIDEO", "GLOBE_SCREENSHOT", "GLOBE_RECORD"};
}

// Runs after the hosts attach (101). The globe::machine target names it to
// the linker, so that no program without the displays goes without it.
extern "C" [[gnu::constructor(102)]] void globe_no_displays_check()
{
    if (seam_attached()) return;
    settings();   // a machine's setting not valid is refused first
    for (const char* name : only_the_displays_give) {
        const char* v = settings_from_environment(name);
        if (!v || !*v || (std::strcmp(name, "GLOBE_VIDEO") == 0 && std::strcmp(v, "none") == 0)) continue;
        settings_refuse(std::string(name) + "=" + setting_shown(v) +
                        " needs the displays, and this program was built without them");
    }
}
