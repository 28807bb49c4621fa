// SPDX-License-Identifier: MIT
// no_displays.cpp - the displays' stand-in in a program built without them:
// as the machine reads its settings, a setting that asks for what only the
// displays give (a display other than none, a screenshot, a recording) is
// refused, in one line and with status 2. Every program that links the
// machine has it; where a host is attached (the displays, the page) the
// machine does not ask it.
#include <globe/seam.h>
#include <globe/setting_rules.h>

#include <cstring>
#include <string>

namespace {
const char* const only_the_displays_give[] = {"GLOBE_VIDEO", "GLOBE_SCREENSHOT", "GLOBE_RECORD"};

void refuse_what_needs_the_displays()
{
    for (const char* name : only_the_displays_give) {
        const char* v = settings_from_environment(name);
        if (!v || !*v || (std::strcmp(name, "GLOBE_VIDEO") == 0 && std::strcmp(v, "none") == 0)) continue;
        settings_refuse(std::string(name) + "=" + setting_shown(v) +
                        " needs the displays, and this program was built without them");
    }
}
}

// Before the machine reads its settings. The globe::machine target names it
// to the linker, so that no program without the displays goes without it.
extern "C" [[gnu::constructor(101)]] void globe_no_displays_check()
{
    seam_check_when_headless(refuse_what_needs_the_displays);
}
