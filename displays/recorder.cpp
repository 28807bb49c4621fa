// SPDX-License-Identifier: MIT
// recorder.cpp - what is shown, recorded through the GIF encoder as the
// frames come: to a temporary file beside PATH (temp_file.h), renamed to
// PATH once complete, and removed if the recording fails, after one line
// saying why. A frame is held until the
// next one shows, so its time is known; frames less than the encoder's
// shortest delay apart are merged (the later one shown for their time), so
// that the file plays at the pace it was shown at.
#include "recorder.h"

#include "gif_encoder.h"
#include "signals.h"
#include "temp_file.h"

#include <globe/settings.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {
struct Recording {
    std::string path;
    TempFile file;
    GifEncoder* gif = nullptr;
    // The frame shown last and the centisecond it is shown from.
    bool pending = false;
    int64_t pending_cs = 0, last_cs = 0;
    std::vector<uint8_t> frame = std::vector<uint8_t>(64000);
    std::array<uint8_t, 768> palette;
};

std::unique_ptr<Recording> active;

int64_t to_cs(uint64_t ns) { return int64_t((ns + 5000000) / 10000000); }

// Ends the recording without a file, after one line saying why.
void abandon(const char* why)
{
    Recording& r = *active;
    if (why) std::fprintf(stderr, "%s: cannot record to %s: %s\n", program_name(), r.path.c_str(), why);
    if (r.gif) gif_encoder_discard(r.gif);
    temp_discard(&r.file);
    active.reset();
}

// Completes the file: the pending frame until `cs`, then the temporary
// file becomes the recording. False (with a message) when it could not.
bool finish(int64_t cs)
{
    Recording& r = *active;
    if (!r.pending) {
        std::fprintf(stderr, "%s: nothing was shown, so nothing was recorded to %s\n", program_name(),
                     r.path.c_str());
        abandon(nullptr);
        return false;
    }
    const char* why = "";
    uint64_t shown_cs = uint64_t(std::max<int64_t>(0, cs - r.pending_cs));
    if (!gif_encoder_add(r.gif, r.frame.data(), r.palette.data(), shown_cs, &why)) {
        abandon(why);
        return false;
    }
    bool closed = gif_encoder_close(r.gif, &why);
    r.gif = nullptr;
    if (!closed) {
        abandon(why);
        return false;
    }
    std::string error;
    if (!temp_finish(&r.file, &error) || !temp_commit(&r.file, r.path, &error)) {
        abandon(error.c_str());
        return false;
    }
    active.reset();
    return true;
}

// A program that ends without leaving graphics mode still gets its
// recording, up to the last frame it showed.
void complete_at_exit()
{
    if (active) finish(active->last_cs);
}
}

bool recorder_start(const std::string& path)
{
    if (active) finish(active->last_cs);
    static const bool hooked = std::atexit(complete_at_exit) == 0;
    if (!hooked) {   // without it a run that ends in graphics mode would leave half a file
        std::fprintf(stderr, "%s: cannot record to %s: no room to complete it at exit\n", program_name(), path.c_str());
        return false;
    }
    signals_catch();   // so that Ctrl+C still completes the file
    auto r = std::make_unique<Recording>();
    r->path = path;
    std::string error;
    if (!temp_create(path, &r->file, &error)) {
        std::fprintf(stderr, "%s: cannot record to %s: %s\n", program_name(), path.c_str(), error.c_str());
        return false;
    }
    const char* why = "";
    r->gif = gif_encoder_open(r->file.stream, &why);
    active = std::move(r);
    if (!active->gif) {
        abandon(why);
        return false;
    }
    return true;
}

bool recorder_active() { return active != nullptr; }

void recorder_frame(const uint8_t* frame, const uint8_t* palette, uint64_t ns)
{
    if (!active) return;
    Recording& r = *active;
    int64_t cs = to_cs(ns);
    r.last_cs = cs;
    if (r.pending && cs - r.pending_cs >= int64_t(gif_min_delay_cs)) {
        const char* why = "";
        if (!gif_encoder_add(r.gif, r.frame.data(), r.palette.data(), uint64_t(cs - r.pending_cs), &why))
            return abandon(why);
        r.pending = false;
    }
    std::memcpy(r.frame.data(), frame, r.frame.size());
    std::memcpy(r.palette.data(), palette, r.palette.size());
    if (!r.pending) {
        r.pending = true;
        r.pending_cs = cs;
    }
}

bool recorder_stop(uint64_t ns) { return active && finish(to_cs(ns)); }
