// SPDX-License-Identifier: MIT
// globesaver_options.cpp - see globesaver_options.h. The usage below is
// what --help shows.
#include "globesaver_options.h"

#include <cstdio>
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

int usage_error(const std::string& message) { return globesaver_fail(message + " (globesaver --help shows the usage)", 2); }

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

int globesaver_fail(const std::string& message, int status)
{
    std::fprintf(stderr, "globesaver: %s\n", message.c_str());
    return status;
}

int globesaver_read_options(int argc, char** argv, SaverOptions* options)
{
    SaverOptions& to = *options;
    std::vector<std::string> args(argv + 1, argv + argc);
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
            to.root = true;
        } else if (o == "-window-id" || o == "-show" || o == "-picture" || o == "-frame-rate") {
            std::string* into = o == "-window-id" ? &to.window_id
                                : o == "-show"    ? &to.show
                                : o == "-picture" ? &to.picture
                                                  : &to.frame_rate;
            if (!take(into) || into->empty()) return usage_error(args[i] + " needs a value");
        } else {
            return usage_error(args[i].starts_with("-") ? "unknown option " + args[i] : "no argument " + args[i] + " is taken");
        }
    }
    if (to.show.empty()) to.show = to.picture.empty() ? "plasma" : "picture";
    if (to.show != "plasma" && to.show != "earth" && to.show != "picture")
        return usage_error("--show takes plasma, earth or picture, not " + to.show);
    return -1;
}
