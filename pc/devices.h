// devices.h - the emulated devices behind the ports, and the services the
// layer's own modules share. Not for code above the platform layer.
#pragma once

#include <cstdint>
#include <string>

// DAC (dac.cpp): 3C7h read index, 3C8h write index, 3C9h data.
void dac_set_read_index(uint8_t index);
void dac_set_write_index(uint8_t index);
uint8_t dac_write_index();
uint8_t dac_state();
void dac_write_data(uint8_t value);
uint8_t dac_read_data();
// The 256 entries as red, green, blue triples of 6-bit intensities.
const uint8_t* dac_palette();
// A 6-bit intensity as the 8-bit one a picture file or screen shows: the
// top bits repeated below, so 0 stays 0 and 63 becomes 255.
inline uint8_t dac_widen(uint8_t v) { return uint8_t((v << 2) | (v >> 4)); }

// Sequencer and CRT controller (vgaregs.cpp).
void seq_set_index(uint8_t index);
uint8_t seq_index();
void seq_write(uint8_t value);
uint8_t seq_read();
void crtc_set_index(uint8_t index);
uint8_t crtc_index();
void crtc_write(uint8_t value);
uint8_t crtc_read();
// Loads the register values a BIOS mode set leaves behind.
void vgaregs_set_mode(uint8_t mode);

// Input status register 1 (retrace.cpp), bit 3 set during vertical retrace.
uint8_t retrace_status();
// Nanoseconds per displayed frame (70 Hz) and of the retrace at its start.
constexpr uint64_t retrace_period_ns = 1000000000ull / 70;
constexpr uint64_t retrace_length_ns = 1400000ull;

// Clock (clock.cpp): sleeps until the layer's clock reads `ns`.
void clock_sleep_until(uint64_t ns);

// Keyboard buffer (keyboard.cpp): codes waiting for pc_getch.
void keyboard_push(int code);
bool keyboard_waiting();
int keyboard_pop();

// Keys from standard input (stdin_keys.cpp), used when no window is open.
// Reads what is there without waiting; with `timeout_ms` > 0 waits up to
// that long for something to arrive.
void stdin_keys_poll(int timeout_ms);

// The terminal (terminal.cpp); all it changes is restored at exit and on
// fatal signals. Raw keys: no echo, no line buffering; false when standard
// input is no terminal.
bool terminal_keys_raw();
// The alternate screen with the cursor hidden, for a picture drawn there.
void terminal_screen_enter();
void terminal_screen_leave();
// True once after the terminal changed size (and on the first call).
bool terminal_resized();

// Displays (display.cpp picks one when graphics mode is entered).
void display_enter_graphics();
void display_leave_graphics();
// Shows the screen frame through the DAC.
void display_present();
// Gathers key presses, from the window or from standard input; waits up to
// `timeout_ms` for one.
void display_poll_keys(int timeout_ms);

// The screenshot file (screenshot.cpp): an indexed 320 x 200 PNG of the
// screen frame and the DAC. Prints its own message and returns false when
// it cannot be written.
bool screenshot_write(const std::string& path);

// The capture keys (capture.cpp): a screenshot to the next free
// globe-NNNN.png; a recording to the next free globe-NNNN.gif started, or
// the running one stopped.
void capture_screenshot();
void capture_toggle_recording();

// The name the program was started by, for messages.
const char* program_name();
