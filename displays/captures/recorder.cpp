// SPDX-License-Identifier: MIT
// recorder.cpp - what is shown, recorded through the GIF encoder as the
// frames come: to a temporary file beside PATH (temp_file.h), renamed to
// PATH once complete, and removed if the recording fails, after one line
// saying why. The recorder decides how long each image shows: frames less
// than the encoder's shortest delay apart are merged (the later one shown
// for their time), and a frame that shows the picture before it adds its
// time to that image, so that the file plays at the pace it was shown at.
// An image is held here until a frame that changes the picture, or the
// end, says how long it lasts; the encoder writes it as it is given.
// Recorded for a capture scale, the 320 x 200 file is written again scaled
// (gif_scale.h) on the captures' thread once it is complete, since coding
// the larger images would make the frames wait.
#include "recorder.h"

#include "capture_writer.h"
#include "gif_encoder.h"
#include "gif_scale.h"
#include "signals.h"
#include "temp_file.h"

#include <globe/facts.h>
#include <globe/setting_rules.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
struct Picture {
    std::array<uint8_t, pc_frame_bytes> frame;
    std::array<uint8_t, pc_dac_bytes> palette;
};

struct Recording {
    std::string path;
    int scale = 0;
    bool claimed = false;   // recorder_start's
    bool say = false;       // recorder_stop's
    TempFile file;
    GifEncoder* gif = nullptr;
    const char* why = "";   // why the encoder failed
    // The frame shown last and the centisecond it is shown from, replaced
    // by frames that come sooner than the shortest delay after that.
    bool shown_any = false;
    int64_t shown_cs = 0, last_cs = 0;
    // `shown` and `image` are held apart from the recording, so that the
    // one becoming the other is an exchange of pointers, not of frames.
    std::unique_ptr<Picture> shown = std::make_unique<Picture>();
    // While the first picture lasts: that picture, and the palette of the
    // latest frame to show it, which becomes the global colour table.
    bool first_lasts = true;
    Picture first;
    std::array<uint8_t, pc_dac_bytes> table;
    // The image to be written next and its time so far.
    bool image_held = false;
    unsigned image_cs = 0;
    std::unique_ptr<Picture> image = std::make_unique<Picture>();
};

std::unique_ptr<Recording> active;
bool exiting;   // the recording is completed at exit, where it is

// The end of a recording: one line says where it went when the caller
// asked; a name the caller claimed is given back when it failed.
void say_where(const std::string& path, bool claimed, bool say, bool written)
{
    if (written && say) std::fprintf(stderr, "%s: recording written to %s\n", program_name(), path.c_str());
    if (!written && claimed) unlink(path.c_str());
}

// The complete 320 x 200 file `recorded` written again at `scale` to
// `path`; removed after.
void write_scaled(TempFile& recorded, const std::string& path, int scale, bool claimed, bool say)
{
    std::string error;
    TempFile out;
    FILE* in = std::fopen(recorded.path.c_str(), "rb");
    bool ok = in != nullptr;
    if (!ok) error = std::strerror(errno);
    ok = ok && temp_create(path, &out, &error);
    const char* why = "";
    if (ok && !gif_scale(in, out.stream, scale, &why)) {
        ok = false;
        error = why;
    }
    if (in) std::fclose(in);
    ok = ok && temp_finish(&out, &error) && temp_commit(&out, path, &error);
    if (!ok) {
        temp_discard(&out);
        std::fprintf(stderr, "%s: cannot record to %s: %s\n", program_name(), path.c_str(), error.c_str());
    }
    temp_discard(&recorded);
    say_where(path, claimed, say, ok);
}

int64_t to_cs(uint64_t ns) { return int64_t((ns + 5000000) / 10000000); }

// Ends the recording without a file, after one line saying why.
void abandon(const char* why)
{
    Recording& r = *active;
    if (why) std::fprintf(stderr, "%s: cannot record to %s: %s\n", program_name(), r.path.c_str(), why);
    if (r.gif) gif_encoder_discard(r.gif);
    temp_discard(&r.file);
    say_where(r.path, r.claimed, r.say, false);
    active.reset();
}

// Writes the image held, for the time it has; it stays the picture that
// the next frames are compared with.
bool write_image(Recording& r)
{
    return gif_encoder_add(r.gif, r.image->frame.data(), r.image->palette.data(), r.image_cs, &r.why);
}

// The frame shown was shown for `cs`: the one rule of the recording's
// time. Every image shows from the shortest delay to the longest, and the
// images together last as long as their frames were shown. So a frame that
// changes the picture is a new image, else its time goes to the image held;
// time beyond the room an image has goes on in new images of the same
// picture, each taking its room but for the shortest delay, which the next
// keeps (one with less room than that ends as it is); a time shorter than
// the shortest (only the last frame's can be) takes what it lacks from the
// image before, or, where that has too little to spare, is that image's and
// the frame is not shown.
bool shown_for(Recording& r, uint64_t cs)
{
    const uint64_t least = gif_min_delay_cs, most = gif_max_delay_cs;
    if (r.image_held && cs < least) {
        if (r.image_cs + cs < 2 * least) {
            r.image_cs += unsigned(cs);
            return true;
        }
        r.image_cs -= unsigned(least - cs);
        cs = least;
    }
    cs = std::max(cs, least);   // a first frame shown for less is also the last: it still shows
    if (!r.image_held ||
        !gif_same_picture(r.shown->frame.data(), r.shown->palette.data(), r.image->frame.data(), r.image->palette.data())) {
        if (r.image_held && !write_image(r)) return false;
        std::swap(r.image, r.shown);
        r.image_held = true;
        r.image_cs = 0;
    }
    while (cs > 0) {
        uint64_t room = most - r.image_cs;
        if (cs > room && room < least) {   // full: the same picture goes on as an image of its own
            if (!write_image(r)) return false;
            r.image_cs = 0;
            continue;
        }
        uint64_t add = cs <= room ? cs : std::min(room, cs - least);
        r.image_cs += unsigned(add);
        cs -= add;
    }
    return true;
}

// The file's global colour table is the palette of the last frame that
// shows the first picture: by then a program has set the palette it
// begins graphics mode with, which its first picture (often a black
// screen) need not show yet, and frames that share it carry no table.
void note_first_picture(Recording& r, const uint8_t* frame, const uint8_t* palette)
{
    if (!r.shown_any && !r.image_held) {
        std::memcpy(r.first.frame.data(), frame, r.first.frame.size());
        std::memcpy(r.first.palette.data(), palette, r.first.palette.size());
    } else if (!gif_same_picture(frame, palette, r.first.frame.data(), r.first.palette.data())) {
        r.first_lasts = false;
        gif_encoder_set_table(r.gif, r.table.data());
        return;
    }
    std::memcpy(r.table.data(), palette, r.table.size());
}

// Completes the file: the frame shown until `cs`, the image held, then the
// temporary file becomes the recording. False (with a message) when it
// could not.
bool finish(int64_t cs)
{
    Recording& r = *active;
    if (!r.shown_any) {
        std::fprintf(stderr, "%s: nothing was shown, so nothing was recorded to %s\n", program_name(),
                     r.path.c_str());
        abandon(nullptr);
        return false;
    }
    if (r.first_lasts) gif_encoder_set_table(r.gif, r.table.data());
    if (!shown_for(r, uint64_t(std::max<int64_t>(0, cs - r.shown_cs))) || !write_image(r)) {
        abandon(r.why);
        return false;
    }
    const char* why = "";
    bool closed = gif_encoder_close(r.gif, &why);
    r.gif = nullptr;
    if (!closed) {
        abandon(why);
        return false;
    }
    std::string error;
    if (!temp_finish(&r.file, &error, !r.scale) || (!r.scale && !temp_commit(&r.file, r.path, &error))) {
        abandon(error.c_str());
        return false;
    }
    if (r.scale) {
        auto recorded = std::make_shared<TempFile>(r.file);
        auto job = [recorded, path = r.path, scale = r.scale, claimed = r.claimed, say = r.say] {
            write_scaled(*recorded, path, scale, claimed, say);
        };
        if (exiting) job();
        else capture_writer_queue(job);
    } else {
        say_where(r.path, r.claimed, r.say, true);
    }
    active.reset();
    return true;
}

// A program that ends without leaving graphics mode still gets its
// recording, up to the last frame it showed.
void complete_at_exit()
{
    exiting = true;
    if (active) finish(active->last_cs);
}
}

bool recorder_start(const std::string& path, int scale, bool claimed)
{
    if (active) finish(active->last_cs);
    static const bool hooked = std::atexit(complete_at_exit) == 0;
    if (!hooked) {   // without it a run that ends in graphics mode would leave half a file
        std::fprintf(stderr, "%s: cannot record to %s: no room to complete it at exit\n", program_name(), path.c_str());
        say_where(path, claimed, false, false);
        return false;
    }
    signals_catch();   // so that Ctrl+C still completes the file
    auto r = std::make_unique<Recording>();
    r->path = path;
    r->scale = scale;
    r->claimed = claimed;
    std::string error;
    if (!temp_create(path, &r->file, &error)) {
        std::fprintf(stderr, "%s: cannot record to %s: %s\n", program_name(), path.c_str(), error.c_str());
        say_where(path, claimed, false, false);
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
    if (r.first_lasts) note_first_picture(r, frame, palette);
    if (r.shown_any && cs - r.shown_cs >= int64_t(gif_min_delay_cs)) {
        if (!shown_for(r, uint64_t(cs - r.shown_cs))) return abandon(r.why);
        r.shown_any = false;
    }
    std::memcpy(r.shown->frame.data(), frame, r.shown->frame.size());
    std::memcpy(r.shown->palette.data(), palette, r.shown->palette.size());
    if (!r.shown_any) {
        r.shown_any = true;
        r.shown_cs = cs;
    }
}

bool recorder_stop(uint64_t ns, bool say)
{
    if (!active) return false;
    active->say = say;
    return finish(to_cs(ns));
}
