// SPDX-License-Identifier: MIT
// window_pause_test.cpp - Pause in a window holds the program until the
// next key, and that key is swallowed: neither its code nor its character
// reaches the program, only the keys after it. A modifier alone does not
// end the pause. The keys are SDL's events put in the queue of SDL's
// offscreen window, so no desktop is needed.
#include "display.h"

#include <globe/facts.h>
#include <globe/pc.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {
Uint32 the_window_id()
{
    for (Uint32 id = 1; id < 1000; ++id)
        if (SDL_GetWindowFromID(id)) return id;
    return 0;
}

// A key as the desktop sends it: pressed, with its character after it for
// one that has one.
struct Typed {
    SDL_Keycode key;
    const char* text;   // "" none
};

void send(Uint32 window, const Typed& t)
{
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = window;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = t.key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(t.key);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    if (*t.text) {
        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        text.text.windowID = window;
        SDL_strlcpy(text.text.text, t.text, sizeof text.text.text);
        ASSERT_EQ(SDL_PushEvent(&text), 1) << SDL_GetError();
    }
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

TEST(WindowPause, TheKeyThatEndsItIsSwallowed)
{
    unsetenv("SDL_RENDER_DRIVER");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const char* why = "";
    ASSERT_TRUE(window_display.open(&why)) << why;
    const Uint32 window = the_window_id();
    ASSERT_NE(window, 0u);
    std::vector<uint8_t> frame(pc_frame_bytes, 3), dac(pc_dac_bytes, 20);
    window_display.present(frame.data(), dac.data(), 0);

    // The pause is taken with the keys that end it already waiting; the
    // next key comes once it has ended (a key's character comes with it in
    // the same read).
    struct Case {
        const char* why;
        std::vector<Typed> pausing, after;
        std::vector<int> reached;   // the codes the program gets
    } cases[] = {
        {"a letter ends it, unseen; the next one arrives", {{SDLK_PAUSE, ""}, {SDLK_a, "a"}}, {{SDLK_b, "b"}}, {'b'}},
        {"Shift alone does not end it; the letter after it does", {{SDLK_PAUSE, ""}, {SDLK_LSHIFT, ""}, {SDLK_x, "X"}},
         {{SDLK_b, "b"}}, {'b'}},
        {"Up ends it, neither its 0 nor its scan code passed on", {{SDLK_PAUSE, ""}, {SDLK_UP, ""}}, {{SDLK_UP, ""}},
         {0, 72}},
        {"Escape ends it and does not end the program", {{SDLK_PAUSE, ""}, {SDLK_ESCAPE, ""}}, {{SDLK_c, "c"}}, {'c'}},
        {"keys typed after the one that ends it, waiting already, arrive", {{SDLK_PAUSE, ""}, {SDLK_a, "a"}, {SDLK_b, "b"},
         {SDLK_c, "c"}}, {}, {'b', 'c'}},
    };
    for (const Case& c : cases) {
        std::vector<int> reached;
        for (const std::vector<Typed>* keys : {&c.pausing, &c.after}) {
            for (const Typed& t : *keys) send(window, t);
            window_display.poll(0, 0);
            while (pc_kbhit()) reached.push_back(pc_getch());
        }
        EXPECT_EQ(reached, c.reached) << c.why << (reached.size() > c.reached.size()
                                                       ? ": the key that ended the pause reached the program"
                                                       : "");
    }
    window_display.close();
}
}
