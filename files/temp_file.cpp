// SPDX-License-Identifier: MIT
// temp_file.cpp - see temp_file.h. The temporary file gets the mode a
// newly created file would get (0666 less the umask), so the renamed file
// looks like any other output. The live temporary files are listed in fixed
// slots that a signal handler reads without allocating; a slot is filled
// before it is marked live, so a handler never reads half a name. Threads
// fill and empty the slots one at a time (the screenshots are written on
// a thread of their own).
//
// temp_commit_both's note names each new file by its temporary name's last
// six characters, with the inode and size it keeps through every rename,
// so that a later run tells where each one is; a line counts once it ends
// in a newline:
//   two files being put in place; the next run to write them finishes or undoes it
//   new first XXXXXX INODE SIZE
//   new second XXXXXX INODE SIZE
//   kept first XXXXXX        only without the exchange: the old first's name
// With the exchange, the old first file is kept under the first's
// temporary name.
#include "temp_file.h"

#include "ending_signals.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string_view>
#include <vector>

namespace {
constexpr int max_live = 4;   // a pair, an old file kept aside, and one spare
char live_path[max_live][PATH_MAX];
std::atomic<bool> live_used[max_live];
static_assert(std::atomic<bool>::is_always_lock_free, "read by a signal handler");

std::mutex slots_lock;

std::atomic<unsigned> failing_renames;   // temp_fail_renames's faults
std::atomic<int> failing_error;
std::atomic<unsigned> renames_made;
std::mutex offered_lock;
std::vector<std::string> offered_names;   // temp_offer_names's, tried first

// Blocks the ending signals for its lifetime: what happens inside is not
// cut in two by one of them.
struct SignalsHeld {
    sigset_t old;
    SignalsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int s : ending_signals) sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &old);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

// Whether an ending signal waits, held.
bool ending_signal_pending()
{
    sigset_t waiting;
    if (sigpending(&waiting) != 0) return false;
    for (int s : ending_signals)
        if (sigismember(&waiting, s) == 1) return true;
    return false;
}

// Adds a path to the list the signal handlers remove, or takes it off.
bool track(const std::string& path, bool live)
{
    SignalsHeld held;
    std::lock_guard<std::mutex> one_at_a_time(slots_lock);
    for (int i = 0; i < max_live; ++i) {
        if (live && !live_used[i] && path.size() < PATH_MAX) {
            std::memcpy(live_path[i], path.c_str(), path.size() + 1);
            live_used[i].store(true, std::memory_order_release);
            return true;
        }
        if (!live && live_used[i] && path == live_path[i]) {
            live_used[i] = false;
            return true;
        }
    }
    return !live;
}

// `from` renamed to `to`, or the two exchanged, unless a test's fault fails it.
int rename_file(const std::string& from, const std::string& to, unsigned flags = 0)
{
    unsigned made = ++renames_made;
    if (made <= 32 && (failing_renames >> (made - 1) & 1)) {
        errno = failing_error;
        return -1;
    }
    return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
}

std::string cannot_write(const std::string& target, int err) { return "cannot write " + target + ": " + std::strerror(err); }

// Flushes the folder that holds `path`, so that its renames reach the disk
// in the order they were made.
void sync_folder(const std::string& path)
{
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) fsync(fd), close(fd);
}

constexpr std::string_view note_heading = "two files being put in place; the next run to write them finishes or undoes it\n";

// A file the note names: its temporary name's last six characters, and
// the inode and size by which it is known wherever it has been renamed to.
struct NotedFile {
    std::string suffix;
    unsigned long long inode = 0;
    long long size = -1;
};

struct Note {
    bool whole = false;   // both new files named: renames may have been made
    NotedFile first, second;
    std::string kept;     // the old first's suffix, without the exchange
};

bool is_suffix(const std::string& s)
{
    return s.size() == 6 && std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum((unsigned char)c); });
}

// The note's lines; false when `text` is no such note.
bool parse_note(const std::string& text, Note* note)
{
    if (note_heading.starts_with(text)) return true;   // cut short before a file was named
    if (!text.starts_with(note_heading)) return false;
    std::istringstream lines(text.substr(note_heading.size()));
    for (std::string line; std::getline(lines, line) && !lines.eof();) {
        std::istringstream words(line);
        std::string what, which, suffix;
        NotedFile f;
        words >> what >> which >> suffix;
        if (!is_suffix(suffix)) continue;
        if (what == "kept" && which == "first") note->kept = suffix;
        if (what != "new" || (which != "first" && which != "second") || !(words >> f.inode >> f.size)) continue;
        f.suffix = suffix;
        (which == "first" ? note->first : note->second) = f;
    }
    note->whole = !note->first.suffix.empty() && !note->second.suffix.empty();
    return true;
}

// The temporary name beside `target` a note's suffix stands for.
std::string noted_name(const std::string& target, const std::string& suffix)
{
    return suffix.empty() ? std::string() : target + "." + suffix;
}

bool is_noted_file(const std::string& path, const NotedFile& f)
{
    struct stat st;
    return !path.empty() && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_ino == f.inode &&
           st.st_size == f.size;
}

bool exists(const std::string& path)
{
    struct stat st;
    return !path.empty() && lstat(path.c_str(), &st) == 0;
}

// Opens the note at `path` and takes its lock, waiting while another run
// holds it; `create` makes it where there is none. False with errno ENOENT
// when there is none, or with `error`.
bool open_note(const std::string& path, bool create, int* out, std::string* error)
{
    for (;;) {
        int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
        if (fd < 0) {
            if (errno != ENOENT || create) *error = cannot_write(path, errno);
            return false;
        }
        struct stat held, there;
        if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            close(fd);
            *error = "cannot write " + path + ": not a regular file";
            errno = EINVAL;
            return false;
        }
        // Advisory: on a file system without locks, runs are not kept apart.
        // The ending signals are held meanwhile, so another run's turn is
        // waited for in steps: one of them pending gives up the wait, and
        // takes effect once they are let through again.
        const timespec step{0, 10000000};
        while (flock(fd, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
            if (ending_signal_pending()) {
                close(fd);
                *error = "cannot write " + path + ": stopped while another run was placing the same files";
                return false;
            }
            nanosleep(&step, nullptr);
        }
        if (lstat(path.c_str(), &there) == 0 && there.st_ino == held.st_ino && there.st_dev == held.st_dev) {
            *out = fd;
            return true;
        }
        close(fd);   // finished and removed by the run that held it
        if (!create) {
            errno = ENOENT;
            return false;
        }
    }
}

bool read_note(int fd, const std::string& path, Note* note, std::string* error)
{
    std::string text(4096, '\0');
    ssize_t got = pread(fd, text.data(), text.size(), 0);
    if (got < 0) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    text.resize(size_t(got));
    if (parse_note(text, note)) return true;
    *error = path + " is in the way: it is no note of two files being put in place";
    return false;
}

// Adds `line` to the note and flushes it to disk; errno says why not.
bool note_add(int fd, const std::string& line)
{
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    ssize_t put = pwrite(fd, line.data(), line.size(), st.st_size);
    if (put >= 0 && size_t(put) != line.size()) errno = ENOSPC;
    return size_t(put) == line.size() && fsync(fd) == 0;
}

// The note's line for a finished temporary file placed at `target`.
bool noted_line(const TempFile& temp, const std::string& target, const char* which, std::string* line,
                std::string* error)
{
    struct stat st;
    std::string suffix = temp.path.size() == target.size() + 7 && temp.path.starts_with(target + ".")
                             ? temp.path.substr(target.size() + 1)
                             : "";
    if (!is_suffix(suffix) || stat(temp.path.c_str(), &st) != 0) {
        *error = cannot_write(target, suffix.empty() ? EINVAL : errno);
        return false;
    }
    *line = std::string("new ") + which + ' ' + suffix + ' ' + std::to_string(st.st_ino) + ' ' +
            std::to_string(st.st_size) + '\n';
    return true;
}

// What the note held open says, finished or undone; the note itself is
// left to the caller.
bool settle(int fd, const std::string& note_path, const std::string& first_target, const std::string& second_target,
            std::string* said, std::string* error)
{
    Note note;
    if (!read_note(fd, note_path, &note, error)) return false;
    const std::string first_temp = noted_name(first_target, note.first.suffix),
                      second_temp = noted_name(second_target, note.second.suffix),
                      kept = noted_name(first_target, note.kept), both = first_target + " and " + second_target;
    auto remove_leftovers = [&] {
        bool removed = false;
        for (const std::string& p : {first_temp, second_temp, kept})
            if (exists(p)) removed |= unlink(p.c_str()) == 0;
        sync_folder(first_target);
        return removed;
    };
    if (!note.whole) {
        // Cut short as the note was written, before anything was placed.
        if (remove_leftovers())
            *said = both + ": a run cut short before placing them left temporary files, now removed; both are as "
                           "they were";
        return true;
    }
    bool first_placed = is_noted_file(first_target, note.first),
         second_placed = is_noted_file(second_target, note.second),
         first_waiting = !first_placed && is_noted_file(first_temp, note.first),
         second_waiting = !second_placed && is_noted_file(second_temp, note.second);
    const std::string cut = both + " were left half placed by a run cut short: ";
    if ((first_placed || first_waiting) && (second_placed || second_waiting)) {
        if ((first_waiting && rename_file(first_temp, first_target) != 0) ||
            (second_waiting && rename_file(second_temp, second_target) != 0)) {
            *error = cut + "cannot finish it: " + std::strerror(errno);
            return false;
        }
        remove_leftovers();
        *said = cut + "finished, both are the new ones";
        return true;
    }
    // A new file is gone (removed since): the first's old file goes back,
    // from where it was kept, or the new one away when there was none.
    if (first_placed) {
        bool back = exists(first_temp) ? rename_file(first_temp, first_target) == 0
                    : exists(kept)     ? rename_file(kept, first_target) == 0
                                       : unlink(first_target.c_str()) == 0;
        if (!back) {
            *error = cut + "cannot undo it: " + std::strerror(errno);
            return false;
        }
    }
    remove_leftovers();
    *said = cut + "undone, both are as they were";
    return true;
}

// Six letters or digits, the next a test offered or else random ones;
// false, with errno, when no random bytes can be had.
bool next_suffix(std::string* suffix)
{
    {
        std::lock_guard<std::mutex> one_at_a_time(offered_lock);
        if (!offered_names.empty()) {
            *suffix = offered_names.front();
            offered_names.erase(offered_names.begin());
            return true;
        }
    }
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6];
    if (getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) return false;
    suffix->clear();
    for (unsigned char b : bytes) *suffix += letters[b % (sizeof letters - 1)];
    return true;
}

// A fresh name beside `target` that nothing holds, made as mkstemp makes
// them: created exclusively, so that nothing already there, a file or a
// link to one, is ever opened; a name taken is passed over for another.
std::string unique_name(const std::string& target, int* fd)
{
    *fd = -1;
    std::string suffix;
    for (int tries = 0; tries < 100 && next_suffix(&suffix); ++tries) {
        std::string name = target + "." + suffix;
        *fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (*fd >= 0) return name;
        if (errno != EEXIST) return "";
    }
    return "";
}

// Puts `temp` at `target`. Whatever was there before stays, under the name
// `*kept`, until it is put back or removed; `kept` is empty when `target`
// did not exist.
bool place_keeping_old(TempFile* temp, const std::string& target, int note, std::string* kept, std::string* error)
{
    kept->clear();
    struct stat st;
    // A folder is never exchanged: the rename below refuses it.
    bool old = lstat(target.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    if (old && rename_file(temp->path, target, RENAME_EXCHANGE) == 0) {
        *kept = temp->path;   // the exchange left the old file under the temporary name
        temp->path.clear();
        return true;
    }
    if (old) {
        // A file system without the exchange: the old file gets a second
        // name of its own, then the new one is renamed over the first.
        int fd = -1;
        std::string backup = unique_name(target, &fd);
        // The note names it first, so that a run cut short removes it.
        bool linked = fd >= 0 && close(fd) == 0 && track(backup, true) &&
                      note_add(note, "kept first " + backup.substr(target.size() + 1) + "\n") &&
                      unlink(backup.c_str()) == 0 && link(target.c_str(), backup.c_str()) == 0;
        if (!linked) {
            *error = cannot_write(target, errno);
            if (fd >= 0) unlink(backup.c_str()), track(backup, false);
            return false;
        }
        *kept = backup;
    }
    if (rename_file(temp->path, target) != 0) {
        *error = cannot_write(target, errno);
        if (!kept->empty()) unlink(kept->c_str()), track(*kept, false), kept->clear();
        return false;
    }
    track(temp->path, false);
    temp->path.clear();
    return true;
}
}

bool temp_create(const std::string& target, TempFile* out, std::string* error)
{
    int fd = -1;
    out->target = target;
    out->path = unique_name(target, &fd);
    if (fd < 0 || !track(out->path, true)) {
        *error = cannot_write(target, fd < 0 ? errno : EMFILE);
        if (fd >= 0) close(fd), unlink(out->path.c_str());
        out->path.clear();
        return false;
    }
    mode_t mask = umask(0);
    umask(mask);
    out->stream = fchmod(fd, 0666 & ~mask) == 0 ? fdopen(fd, "wb") : nullptr;
    if (!out->stream) {
        *error = cannot_write(target, errno);
        close(fd);
        temp_discard(out);
        return false;
    }
    return true;
}

bool temp_finish(TempFile* temp, std::string* error, bool durable)
{
    bool ok = std::fflush(temp->stream) == 0 && (!durable || fsync(fileno(temp->stream)) == 0);
    int err = errno;
    if (std::fclose(temp->stream) != 0 && ok) {
        ok = false;
        err = errno;
    }
    temp->stream = nullptr;
    if (!ok) *error = cannot_write(temp->target, err);
    return ok;
}

bool temp_commit(TempFile* temp, const std::string& target, std::string* error)
{
    if (rename_file(temp->path, target) != 0) {
        *error = cannot_write(target, errno);
        return false;
    }
    track(temp->path, false);
    temp->path.clear();
    return true;
}

void temp_discard(TempFile* temp)
{
    if (temp->stream) std::fclose(temp->stream);
    temp->stream = nullptr;
    if (!temp->path.empty()) unlink(temp->path.c_str()), track(temp->path, false);
    temp->path.clear();
}

// temp_commit_both's renames, with the note held open.
bool commit_noted(TempFile* first, const std::string& first_target, TempFile* second,
                  const std::string& second_target, int note, std::string* error)
{
    std::string kept;
    if (!place_keeping_old(first, first_target, note, &kept, error)) return false;
    if (temp_commit(second, second_target, error)) {
        if (!kept.empty()) unlink(kept.c_str()), track(kept, false);
        return true;
    }
    // The second did not go in place: the first's old file goes back, or
    // the new one away when there was none.
    bool back = kept.empty() ? unlink(first_target.c_str()) == 0 : rename_file(kept, first_target) == 0;
    std::string why = std::strerror(errno);
    if (!kept.empty()) track(kept, false);   // put back, or the user's now, under the name it was kept by
    if (back) return false;
    *error += "; " + first_target + " is the new one and " + second_target + " as it was, ";
    *error += kept.empty() ? "as " + first_target + " could not be removed (" + why + ")"
                           : "and the old " + first_target + " is kept as " + kept + ", as it could not be put back (" +
                                 why + ")";
    return false;
}

bool temp_commit_both(TempFile* first, const std::string& first_target, TempFile* second,
                      const std::string& second_target, const std::string& note_path, std::string* error)
{
    SignalsHeld held;
    int note = -1;
    std::string said, first_line, second_line;
    if (!open_note(note_path, true, &note, error)) return false;
    // A note left by a run cut short is settled first; should that fail, it
    // stays for the next run.
    if (!settle(note, note_path, first_target, second_target, &said, error)) {
        close(note);
        return false;
    }
    bool noted = noted_line(*first, first_target, "first", &first_line, error) &&
                 noted_line(*second, second_target, "second", &second_line, error);
    if (noted && (ftruncate(note, 0) != 0 || !note_add(note, std::string(note_heading) + first_line + second_line))) {
        *error = cannot_write(note_path, errno);
        noted = false;
    }
    if (noted) sync_folder(note_path);   // the note is on disk before any rename
    bool placed = noted && commit_noted(first, first_target, second, second_target, note, error);
    sync_folder(note_path);
    unlink(note_path.c_str());
    close(note);
    return placed;
}

bool temp_recover_both(const std::string& first_target, const std::string& second_target, const std::string& note_path,
                       std::string* said, std::string* error)
{
    SignalsHeld held;
    said->clear();
    int note = -1;
    if (!open_note(note_path, false, &note, error)) return errno == ENOENT;
    bool settled = settle(note, note_path, first_target, second_target, said, error);
    if (settled) unlink(note_path.c_str());
    close(note);
    return settled;
}

void temp_remove_live()
{
    for (int i = 0; i < max_live; ++i)
        if (live_used[i].load(std::memory_order_acquire)) unlink(live_path[i]);
}

void temp_catch_ending_signals()
{
    SignalsHeld held;
    for (int s : ending_signals) signal_handle(s, ending_signal_end);
}

void temp_fail_renames(unsigned which, int error)
{
    failing_renames = which;
    failing_error = error;
    renames_made = 0;
}

void temp_offer_names(const std::vector<std::string>& suffixes)
{
    std::lock_guard<std::mutex> one_at_a_time(offered_lock);
    offered_names = suffixes;
}
