// SPDX-License-Identifier: MIT
// fuzz_answers.cpp - what a terminal sends from the moment the program asks
// what it can do to the end of the run, on a clock of the target's own:
// answers (whole, in two reads, cut off for good), keys typed and bytes of
// any kind, each after a pause the input says. It goes the whole way the
// program reads it: while the answers are awaited through the questions'
// reading (terminal_query.h), then through the keys (stdin_keys.h), and
// the keys come back one at a time. Where the input holds no bytes of any
// kind, what comes back must be exactly the keys typed: no answer read as
// a key, none of the keys lost.
//
// The input is steps, each an operation byte (its kind: the remainder by
// 5), a pause byte (under 200: milliseconds; from 200: 50 ms steps, up to
// 2.75 s), then by kind: a key's index; an answer's index; an answer's
// index, where it is cut and the pause between its reads (under 40 ms); an
// answer's index and where it is cut, its rest never sent; a length and as
// many bytes. After what leaves something waiting (a lone Escape, an
// answer never ended), the next step comes after every wait is over.
#include "stdin_keys.h"
#include "terminal/terminal_query.h"

#include <globe/pc.h>
#include <globe/seam.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
int64_t now_ms;
int64_t clock_ns() { return now_ms * 1000000; }

struct Typed {
    const char* bytes;
    std::vector<int> keys;
};
const Typed typed[] = {
    {"a", {'a'}},      {"\x1b", {27}},         {"\x1b[A", {0, 72}}, {"\x1b[6~", {0, 81}},
    {"\x1bOP", {0, 59}}, {"\r", {13}},          {"\x1b[15~", {0, 63}}, {"q", {'q'}},
};

const std::vector<std::string> answers = {
    "\x1b[?63;1;2;4;6c",
    "\x1b[?62;c",
    "\x1b_Gi=31;OK\x1b\\",
    "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\",
    "\x1b[6;20;10t",
    "\x1b[?8452;2$y",
    "\x1b[?5;11;1R",
    "\x1bP>|terminal 1.0\x1b\\",
    "\x1b[?62" + std::string(300, ';') + "4c",
    "\x1b_G" + std::string(70000, 'A') + "\x1b\\",
};

// One run, its times in milliseconds since the questions were asked.
struct Run {
    explicit Run(int64_t clock_ms) : start(clock_ms) {}
    int64_t start;        // the clock then
    bool asking = true;   // the answers still awaited
    TerminalAnswers told;
    std::vector<int> keys;

    // The ask over at `at`, if it is not already.
    void end_ask(int64_t at)
    {
        if (!asking) return;
        now_ms = start + at;
        terminal_answers_end(&told);
        asking = false;
    }
    void take_keys()
    {
        while (pc_kbhit()) keys.push_back(pc_getch());
    }
    // `bytes` read at `at`, in reads of what each way reads at once.
    void read(const std::string& bytes, int64_t at)
    {
        if (asking && at >= terminal_answers_wait_ms) end_ask(terminal_answers_wait_ms);
        now_ms = start + at;
        for (size_t from = 0; from < bytes.size();) {
            size_t n = std::min(bytes.size() - from, size_t(asking ? 4096 : 65536));
            if (asking) {
                terminal_answers_read(bytes.data() + from, n, &told);
                if (told.answered) end_ask(at);
            } else {
                stdin_keys_feed(bytes.data() + from, n);
            }
            from += n;
        }
        take_keys();
    }
};
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    seam_attach(nullptr);   // keys from the input alone, never from the real standard input
    stdin_keys_use_clock(clock_ns);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Run run(now_ms);
    std::vector<int> want;
    bool exact = true, waiting = false;
    int64_t at = 0;   // since the questions
    size_t i = 0;
    auto next = [&] { return i < size ? data[i++] : 0; };
    while (i < size) {
        const int kind = next() % 5, p = next();
        int64_t pause = p < 200 ? p : (p - 200) * 50;
        if (waiting) pause = std::max<int64_t>(pause, stdin_keys_cut_in_paste_wait_ms + terminal_answers_wait_ms);
        at += pause;
        waiting = false;
        if (kind == 0) {
            const Typed& t = typed[next() % (sizeof typed / sizeof typed[0])];
            run.read(t.bytes, at);
            want.insert(want.end(), t.keys.begin(), t.keys.end());
            waiting = t.keys == std::vector<int>{27};
        } else if (kind <= 3) {
            const std::string& a = answers[next() % answers.size()];
            // Cut after the first four bytes (no key's start) and before
            // the Escape of an ST.
            const size_t last = a.size() - (a.back() == '\\' ? 2 : 1);
            const size_t cut = 4 + next() % (last - 4);
            if (kind == 1) {
                run.read(a, at);
            } else if (kind == 2) {
                run.read(a.substr(0, cut), at);
                at += next() % 40;
                run.read(a.substr(cut), at);
            } else {
                run.read(a.substr(0, cut), at);
                waiting = true;
            }
        } else {
            exact = false;
            std::string bytes;
            for (int n = next() % 64; n > 0 && i < size; --n) bytes += char(next());
            run.read(bytes, at);
        }
    }
    // Long after, nothing more having come: whatever waited is settled.
    run.end_ask(at + terminal_answers_wait_ms);
    now_ms = run.start + at + 10000;
    stdin_keys_feed(nullptr, 0);
    run.take_keys();
    if (exact && run.keys != want) std::abort();
    return 0;
}
