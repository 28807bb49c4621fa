// stdin_keys.cpp - key presses from standard input, for runs without a
// window: every byte that arrives is one key. From a terminal, the escape
// sequences of keys without a character (arrows, function keys) become 0
// and the key's scan code, as the console reports them; a lone Escape stays
// Escape.
#include "stdin_keys.h"

#include "terminal.h"

#include <globe/seam.h>

#include <poll.h>
#include <unistd.h>

#include <cstring>

namespace {
bool started, at_end, from_terminal;

struct Sequence {
    const char* bytes;
    int scan;
};

// What common terminals send, after the Escape.
const Sequence sequences[] = {
    {"[A", 72}, {"[B", 80}, {"[C", 77}, {"[D", 75}, {"OA", 72}, {"OB", 80}, {"OC", 77}, {"OD", 75},
    {"[H", 71}, {"[F", 79}, {"OH", 71}, {"OF", 79}, {"[1~", 71}, {"[4~", 79}, {"[2~", 82}, {"[3~", 83},
    {"[5~", 73}, {"[6~", 81}, {"OP", 59}, {"OQ", 60}, {"OR", 61}, {"OS", 62}, {"[11~", 59}, {"[12~", 60},
    {"[13~", 61}, {"[14~", 62}, {"[15~", 63}, {"[17~", 64}, {"[18~", 65}, {"[19~", 66}, {"[20~", 67},
    {"[21~", 68}, {"[23~", 133}, {"[24~", 134},
};

// Length of the key sequence at `p` (after an Escape), with its scan code.
size_t match_sequence(const unsigned char* p, size_t n, int* scan)
{
    for (const auto& s : sequences) {
        size_t len = std::strlen(s.bytes);
        if (len <= n && std::memcmp(p, s.bytes, len) == 0) {
            *scan = s.scan;
            return len;
        }
    }
    return 0;
}

void push_bytes(const unsigned char* bytes, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        int scan = 0;
        size_t len = from_terminal && bytes[i] == 27 ? match_sequence(bytes + i + 1, n - i - 1, &scan) : 0;
        if (len) {
            seam_key(0);
            seam_key(scan);
            i += len;
        } else {
            seam_key(bytes[i]);
        }
    }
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
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    int wait = timeout_ms;
    while (poll(&fd, 1, wait) > 0) {
        if (!(fd.revents & POLLIN)) {   // closed or not readable
            at_end = true;
            return;
        }
        unsigned char bytes[256];
        ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
        if (n <= 0) {
            at_end = true;
            return;
        }
        push_bytes(bytes, size_t(n));
        wait = 0;
    }
}
