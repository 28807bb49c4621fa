// SPDX-License-Identifier: MIT
// stdin_keys.cpp - key presses from standard input, for runs without a
// window: every byte that arrives is one key. From a terminal, the escape
// sequences of keys without a character (arrows, function keys) become 0
// and the key's scan code, as the console reports them (key_table.h); a
// sequence split between two reads is put together again, and an Escape
// that nothing follows for a moment (longer when a paste's read ends in
// it) is the Escape key. Each poll takes all that is waiting, and while a
// paste streams in, what comes within a few milliseconds of the last read,
// so that a big paste goes in at once and Ctrl+C after it (which the
// terminal holds back while its queue is full) acts soon; the keyboard
// buffer keeps the first keys and drops the rest, as a full one did. At
// most a mebibyte a poll, so that endless input lets frames go on.
#include "stdin_keys.h"

#include "key_table.h"
#include "terminal.h"

#include <globe/seam.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace {
using steady = std::chrono::steady_clock;
constexpr size_t read_at_most = 65536;             // a read: what a pipe holds
constexpr size_t poll_at_most = size_t(1) << 20;   // a poll
constexpr ssize_t pasted = 512;                    // a read as large as this is no typing
constexpr auto paste_wait = std::chrono::milliseconds(5);
constexpr auto lone_escape_after = std::chrono::milliseconds(50);
// A sequence cut off at the end of a paste's read is the rest of it still
// on its way (a busy writer, a slow link), not an Escape typed: it is given
// longer, so that a pause in the stream does not end the run.
constexpr auto cut_in_paste_after = std::chrono::seconds(1);

bool started, at_end, from_terminal;
std::string unfinished;          // the start of a sequence, waiting for the rest
steady::time_point unfinished_since;
std::chrono::milliseconds unfinished_for = lone_escape_after;   // how long it may wait

enum class Match { none, whole, start };

// The table's terminal sequences, each with its bytes packed in a word,
// so that a key is matched in a few instructions (a paste brings millions).
struct Sequence {
    uint32_t bytes;   // byte i at bits 8i
    size_t len;
    const ConsoleKey* key;
};
constexpr size_t longest = 4;

constexpr size_t sequence_count()
{
    size_t n = 0;
    for (const ConsoleKey& k : console_keys)
        for (const char* s : k.terminal) n += s != nullptr;
    return n;
}

constexpr uint32_t packed(const char* p, size_t n)
{
    uint32_t word = 0;
    for (size_t i = 0; i < n && i < longest; ++i) word |= uint32_t(static_cast<unsigned char>(p[i])) << (8 * i);
    return word;
}

constexpr uint32_t first_bytes(size_t n) { return n >= longest ? ~uint32_t(0) : (uint32_t(1) << (8 * n)) - 1; }

constexpr std::array<Sequence, sequence_count()> sequences = [] {
    std::array<Sequence, sequence_count()> all{};
    size_t i = 0;
    for (const ConsoleKey& k : console_keys)
        for (const char* s : k.terminal)
            if (s) {
                size_t n = std::string_view(s).size();
                all[i++] = {packed(s, n), n, &k};
            }
    return all;
}();

static_assert([] {
    for (const Sequence& s : sequences)
        if (s.len == 0 || s.len > longest) return false;
    return true;
}(), "terminal sequences of one to four bytes, which a word holds");

// Whether the `n` bytes at `p` (after an Escape) begin a key's sequence,
// with its length and key, or are the start of one still coming.
Match match_sequence(const char* p, size_t n, size_t* len, const ConsoleKey** key)
{
    const uint32_t word = packed(p, n);
    Match found = Match::none;
    for (const Sequence& s : sequences) {
        if (s.len <= n) {
            if ((word & first_bytes(s.len)) == s.bytes) {
                *len = s.len;
                *key = s.key;
                return Match::whole;
            }
        } else if ((word & first_bytes(n)) == (s.bytes & first_bytes(n))) {
            found = Match::start;
        }
    }
    return found;
}

// Hands the keys in `bytes` on; with `finished`, an unfinished sequence at
// the end counts as the bytes it is, else it waits for the rest.
void push_bytes(const std::string& bytes, bool finished)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (from_terminal && bytes[i] == 27) {
            size_t len = 0;
            const ConsoleKey* key = nullptr;
            Match m = match_sequence(bytes.data() + i + 1, bytes.size() - i - 1, &len, &key);
            if (m == Match::whole) {
                if (key->scan) seam_key(0);
                seam_key(key->code);
                i += len;
                continue;
            }
            if (m == Match::start && !finished) {
                if (unfinished.empty()) unfinished_since = steady::now();
                unfinished = bytes.substr(i);
                return;
            }
        }
        seam_key(static_cast<unsigned char>(bytes[i]));
    }
}

// The unfinished sequence, if its time is up (or no more can come).
void settle_unfinished(bool no_more)
{
    if (unfinished.empty() || (!no_more && steady::now() - unfinished_since < unfinished_for)) return;
    std::string bytes;
    bytes.swap(unfinished);
    push_bytes(bytes, true);
}
}

void stdin_keys_poll(int timeout_ms)
{
    if (!started) {
        started = true;
        from_terminal = terminal_keys_raw();
    }
    if (at_end) {   // nothing more will come: a wait is just a wait
        if (timeout_ms > 0) poll(nullptr, 0, timeout_ms);
        return;
    }
    int wait = timeout_ms;
    if (!unfinished.empty()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(unfinished_for -
                                                                          (steady::now() - unfinished_since));
        wait = std::clamp(int(left.count()) + 1, 0, wait);
    }
    pollfd fd{terminal_keys_fd(), POLLIN, 0};
    // A read of more than typing gives has more behind it, which the writer
    // (the terminal, tmux pasting) sends once there is room: worth waiting
    // for, up to a few milliseconds after each such read, so that the poll
    // takes the paste as fast as it streams in.
    ssize_t n = 0;
    auto more_within = [&] { return n >= pasted ? int(paste_wait.count()) : 0; };
    for (size_t taken = 0; taken < poll_at_most && poll(&fd, 1, !taken ? wait : more_within()) > 0;) {
        char bytes[read_at_most];
        n = fd.revents & POLLIN ? read(fd.fd, bytes, sizeof bytes) : 0;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;   // taken from the queue meanwhile (Ctrl+C, Ctrl+Z)
        if (n <= 0) {   // closed or not readable
            at_end = true;
            settle_unfinished(true);
            return;
        }
        taken += size_t(n);
        static std::string all;   // kept, so that a long paste costs no allocation a read
        all.assign(unfinished).append(bytes, size_t(n));
        unfinished.clear();   // the moment runs from the bytes last read
        push_bytes(all, false);
        unfinished_for = n >= pasted ? cut_in_paste_after : lone_escape_after;
    }
    settle_unfinished(false);
}

void stdin_keys_feed(const char* bytes, size_t n)
{
    started = from_terminal = true;
    std::string all = unfinished + std::string(bytes, n);
    unfinished.clear();
    push_bytes(all, false);
    unfinished_for = lone_escape_after;
}
