// SPDX-License-Identifier: MIT
// fake_terminal.h - a program run on a terminal of the test's own
// (fake_terminal.cpp): a pseudo-terminal whose other end the test plays.
// It answers the program's questions as a scenario says (what, when, how
// often), reads all that the program writes, counts the frames drawn, and
// ends the run in any of the ways a user can. Its times are events: the
// question seen, a number of frames drawn (at most 30 a second, so that
// frames are also a least time).
//
//     FakeTerminal t({"rawglobe", earth}, {}, {"sixel", fake_terminal_sixel});
//     t.frames_until(5);
//     t.end_by(WayOut::ctrl_c);   // 130, the terminal put back
#pragma once

#include <sys/ioctl.h>
#include <sys/types.h>

#include <ostream>
#include <string>
#include <vector>

// One row of a scenario: `what` the terminal sends, `times` times, the first
// when the program's last question (the device attributes, or `on`) is
// seen, or after `after_frames` frames drawn, and again every
// `every_frames` frames.
struct Reply {
    std::string what;
    int after_frames = -1;   // -1: at the question
    int times = 1;
    int every_frames = 0;
    std::string on = "";     // the question, where not the device attributes
};

struct Scenario {
    const char* name;
    std::vector<Reply> replies;
    winsize size{24, 80, 0, 0};   // rows, columns, pixels across, down (0: not told)
};

// For test names: the scenario's.
void PrintTo(const Scenario& s, std::ostream* out);

// A terminal that answers as each kind does: sixel graphics (its cells of
// 100 pixels told when asked), kitty graphics (the same), or neither.
extern const Scenario fake_terminal_sixel, fake_terminal_kitty, fake_terminal_symbols;

// The two programs, each with a key that ends it.
struct FakeTerminalProgram {
    const char* name;
    std::vector<std::string> argv;   // rawglobe shows the Earth
    std::string key;
};
extern const FakeTerminalProgram fake_terminal_programs[2];
void PrintTo(const FakeTerminalProgram& p, std::ostream* out);
// `name` as a test's name may be: letters, digits and underscores.
std::string fake_terminal_test_name(std::string name);

// The ways a user ends a run, and the status each ends it with.
enum class WayOut { key, ctrl_c, sigterm, sighup, frames };
const char* way_out_name(WayOut w);
int way_out_status(WayOut w);
// What makes the run end after `frames` frames (WayOut::frames), for its
// environment.
std::string way_out_frames_setting(int frames);

// What the program's frames are drawn with, as it writes them.
extern const std::string drawn_with_sixel, drawn_with_kitty, drawn_with_symbols;

class FakeTerminal {
public:
    // Runs `argv` (argv[0] a program in the build's bin folder) with TERM
    // xterm-256color, `env` added; with `no_keys`, standard input is
    // /dev/null instead. `memory_kb` > 0 limits its memory as `ulimit -v`.
    FakeTerminal(std::vector<std::string> argv, std::vector<std::string> env, const Scenario& scenario,
                 bool no_keys = false, long memory_kb = 0);
    ~FakeTerminal();
    FakeTerminal(const FakeTerminal&) = delete;
    FakeTerminal& operator=(const FakeTerminal&) = delete;

    // Reads what the program writes (sending the replies as they fall due)
    // for up to `seconds`, or until `text` is among it (from `from` on);
    // whether it is.
    bool read_until(const std::string& text, double seconds = 20, size_t from = 0);
    // Until `n` frames have been drawn in all; whether they were.
    bool frames_until(int n, double seconds = 20);
    // Until every reply has been sent, and then `n` more frames drawn.
    bool replies_sent_and_frames(int n, double seconds = 20);
    int frames() const { return frames_; }
    void type(const std::string& bytes);
    // The terminal's size changed to `size` (the program is told by SIGWINCH).
    void resize(const winsize& size);
    // Whether the program still runs.
    bool running();
    // Ends the run as `way` does (a key: `key`); the exit status, or -1 if
    // it did not end within 20 s.
    int end_by(WayOut way, const std::string& key = "\x1b");
    // Waits up to 20 s for the end; the exit status, or -1.
    int end();
    // Whether the terminal was put back as the run ended: its normal
    // screen, cursor shown, its own background (made black while the
    // program ran) again, nothing drawn after; else what is wrong.
    std::string put_back_fault() const;

    std::string shown;   // all the program wrote
    pid_t pid = -1;
    int master = -1, status = -1;

private:
    void take(const char* bytes, size_t n, bool reply);
    void send_due();
    struct Due {
        Reply reply;
        int sent = 0;
        int next_frame = 0;   // the frame count it is due at; -1: at the question
        size_t searched = 0;  // `shown` looked through for its question up to here
    };
    std::vector<Due> due_;
    int frames_ = 0;
    size_t counted_ = 0;   // frames are counted in `shown` up to here
};
