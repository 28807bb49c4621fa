// SPDX-License-Identifier: MIT
// window_wayland.cpp - the Wayland compositor asked before SDL goes to it:
// whether it can be reached, and whether it has a seat (a keyboard or a
// pointer), without which SDL before 2.30 ends with a crash as its video
// starts (a headless compositor has none). Wayland's client library is
// loaded as SDL loads it, only for the asking, and its complaints are kept
// for the one line that says why no window opens.
#include "window.h"

#include <dlfcn.h>
#include <wayland-client.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// What the library said last, in place of its lines on standard error.
char said[160];
void keep_said(const char* format, va_list args)
{
    std::vsnprintf(said, sizeof said, format, args);
    size_t end = std::strcspn(said, "\n");
    if (end && said[end - 1] == '.') --end;
    said[end] = '\0';
}
void print_said(const char* format, va_list args) { std::vfprintf(stderr, format, args); }

void note_global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t)
{
    if (std::strcmp(interface, "wl_seat") == 0) *static_cast<bool*>(data) = true;
}
void note_gone(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registry_listener = {note_global, note_gone};
}

bool window_wayland_usable(const char** why)
{
    static char reason[320];
    // A socket handed over by the compositor can be connected to once: it
    // is SDL's.
    if (std::getenv("WAYLAND_SOCKET")) return true;
    const char* name = std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "wayland-0";
    // Kept loaded: SDL loads it next.
    void* library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        *why = "Wayland's client library (libwayland-client.so.0) is not installed";
        return false;
    }
    auto find = [&](const char* symbol) { return dlsym(library, symbol); };
    auto set_log = reinterpret_cast<decltype(&wl_log_set_handler_client)>(find("wl_log_set_handler_client"));
    auto connect = reinterpret_cast<decltype(&wl_display_connect)>(find("wl_display_connect"));
    auto disconnect = reinterpret_cast<decltype(&wl_display_disconnect)>(find("wl_display_disconnect"));
    auto roundtrip = reinterpret_cast<decltype(&wl_display_roundtrip)>(find("wl_display_roundtrip"));
    auto marshal = reinterpret_cast<decltype(&wl_proxy_marshal_constructor)>(find("wl_proxy_marshal_constructor"));
    auto listen = reinterpret_cast<decltype(&wl_proxy_add_listener)>(find("wl_proxy_add_listener"));
    auto destroy = reinterpret_cast<decltype(&wl_proxy_destroy)>(find("wl_proxy_destroy"));
    auto registry_interface = static_cast<const wl_interface*>(find("wl_registry_interface"));
    if (!set_log || !connect || !disconnect || !roundtrip || !marshal || !listen || !destroy || !registry_interface) {
        *why = "Wayland's client library lacks functions it should have";
        return false;
    }

    // The globals the compositor offers, listed once.
    said[0] = '\0';
    set_log(keep_said);
    bool seat = false, answered = false;
    wl_display* display = connect(nullptr);
    if (display) {
        wl_proxy* registry = marshal(reinterpret_cast<wl_proxy*>(display), WL_DISPLAY_GET_REGISTRY, registry_interface, nullptr);
        auto calls = reinterpret_cast<void (**)(void)>(const_cast<wl_registry_listener*>(&registry_listener));
        answered = registry && listen(registry, calls, &seat) == 0 && roundtrip(display) >= 0;
        if (registry) destroy(registry);
        disconnect(display);
    }
    set_log(print_said);

    const char* words = std::strncmp(said, "error: ", 7) == 0 ? said + 7 : said;
    const char* colon = words[0] ? ": " : "";
    SDL_version v;
    SDL_GetVersion(&v);
    if (!display)
        std::snprintf(reason, sizeof reason, "the Wayland compositor %s cannot be reached%s%s", name, colon, words);
    else if (!answered)
        std::snprintf(reason, sizeof reason, "the Wayland compositor %s does not answer%s%s", name, colon, words);
    else if (!seat && SDL_VERSIONNUM(v.major, v.minor, v.patch) < SDL_VERSIONNUM(2, 30, 0))
        std::snprintf(reason, sizeof reason,
                      "the Wayland compositor %s has no seat, no keyboard or pointer, on which SDL %d.%d.%d crashes, "
                      "as SDL before 2.30 does",
                      name, v.major, v.minor, v.patch);
    else
        return true;
    *why = reason;
    return false;
}
