// SPDX-License-Identifier: MIT
// pc.h - the PC the programs run on: display memory, I/O ports, the
// processor's interrupt flag and vector instructions, the BIOS video
// service, the console keyboard, delay and time.
//
// Everything above this layer reaches the hardware only through these calls,
// as a DOS program reaches a real machine. Typical use:
//   pc_bios_set_mode(0x13);            // graphics: display memory cleared
//   pc_outb(0x3C8, i); pc_outb(0x3C9, r); ...   // the DAC through its ports
//   while (!pc_kbhit()) { draw into pc_vram(); }   // one poll per frame
//   pc_bios_set_mode(0x03);            // text: the display goes away
// The layer owns all its state; nothing it returns is to be freed.
//
// In graphics mode the VGA scans a frame out every 1/70 s of the layer's
// clock; it is shown (see seam.h) at the first of these calls after that
// moment: pc_kbhit, pc_getch, pc_delay, a read of port 3DAh, a mode set.
// Unpaced (GLOBE_FPS=0) on the real clock, pc_kbhit looks at the clock, and
// for the host's keys, only about every quarter of a millisecond.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Display memory: the 64 KiB window at segment A000h. The screen frame of
// mode 13h is its first 64 000 bytes.
uint8_t* pc_vram();

// A zero-filled 64 KiB block, the segment a far allocation lives in: any
// 16-bit offset from its start stays inside it. It begins on a 64-byte
// cache line, as display memory does. Null when memory is out.
// Owned by the caller; release with pc_segment_free.
uint8_t* pc_segment_alloc();
void pc_segment_free(uint8_t* block);
// For tests: the next `count` calls of pc_segment_alloc return null, as
// they would with memory out.
void pc_segment_fail_next(int count);

// Port I/O. A word write sends the low byte to `port` and the high byte to
// `port + 1`, as an OUT DX, AX does on the VGA's index/data pairs.
void pc_outb(uint16_t port, uint8_t value);
void pc_outw(uint16_t port, uint16_t value);
uint8_t pc_inb(uint16_t port);

// One port access as the trace records it.
struct PortAccess {
    uint16_t port;
    uint8_t value;
    bool write;
    bool interrupts_enabled;   // the processor's flag as the access was made
};
// For tests: records every byte-wide port access into `trace` until called
// again with null.
void pc_trace_ports(std::vector<PortAccess>* trace);

// The processor's interrupt flag (CLI / STI).
void pc_disable();
void pc_enable();
bool pc_interrupts_enabled();

// The processor's vector instructions, as drawing loops ask for them, as a
// program asks the processor what it has before taking a faster way. Each
// set draws exactly what the plain loops draw; off is those loops.

// The targets a build can have, as the compiler says.
#if defined(__x86_64__)
constexpr bool pc_target_x86_64 = true;
#else
constexpr bool pc_target_x86_64 = false;
#endif
#if defined(__aarch64__)
constexpr bool pc_target_arm64 = true;
#else
constexpr bool pc_target_arm64 = false;
#endif
#if defined(__wasm_simd128__)
constexpr bool pc_target_wasm128 = true;
#else
constexpr bool pc_target_wasm128 = false;
#endif

// The vector paths, one row each, narrowest first among each processor's:
// the name GLOBE_SIMD knows it by, whether this build's target can have it,
// and how the processor tells that it has it (cpu.cpp asks: x86 for the
// C library's x86-64 feature bits, hwcap for 64-bit Arm's AT_HWCAP ones).
// A path is this row and, in each drawing module, a file of its loops
// (sphere_NAME.cpp defining sphere_draw_NAME, plasma_NAME.cpp defining
// plasma_render_NAME) that compiles to nothing for another target; each
// module takes its loops from the rows, once a frame.
//   avx2, avx512vbmi: x86-64's AVX2 and AVX-512. The byte permutes come with
//     AVX-512's byte and word operations, on its foundation, in 512 and (VL)
//     256 bits; their loops count lanes with BMI2, which every such
//     processor has.
//   neon: 64-bit Arm's Advanced SIMD, which every Linux there has.
//   wasm128: WebAssembly's 128-bit vectors, in a build that targets them.
#define GLOBE_VECTOR_PATHS(PATH)                                                          \
    PATH(avx2, pc_target_x86_64, x86(AVX2))                                               \
    PATH(avx512vbmi, pc_target_x86_64,                                                    \
         x86(AVX512F) && x86(AVX512BW) && x86(AVX512VL) && x86(AVX512_VBMI) && x86(BMI2)) \
    PATH(neon, pc_target_arm64, hwcap(ASIMD))                                             \
    PATH(wasm128, pc_target_wasm128, true)

#define GLOBE_VECTOR_ENUM(name, target, has) name,
enum class PcVector { off, GLOBE_VECTOR_PATHS(GLOBE_VECTOR_ENUM) };
#undef GLOBE_VECTOR_ENUM
#define GLOBE_VECTOR_LISTED(name, target, has) PcVector::name,
constexpr PcVector pc_vectors[] = {PcVector::off, GLOBE_VECTOR_PATHS(GLOBE_VECTOR_LISTED)};
#undef GLOBE_VECTOR_LISTED

// A drawing module's loops of a path: `loops` where this build's target can
// have the path, else `plain` (the path's file compiles to nothing there,
// and a discarded statement names what it lacks). The module's table, in
// the order of pc_vectors, and its use once a frame:
//   #define DRAW(name, target, has) GLOBE_PATH_LOOPS(target, sphere_draw_##name, sphere_draw_plain),
//   constexpr Draw draws[] = {sphere_draw_plain, GLOBE_VECTOR_PATHS(DRAW)};
//   draws[static_cast<int>(pc_vector())](...);
#define GLOBE_PATH_LOOPS(target, loops, plain) \
    [] {                                       \
        if constexpr (target) return &loops;   \
        else return &plain;                    \
    }()

// The set in use: GLOBE_SIMD's choice, else the widest this processor has.
PcVector pc_vector();
// Whether this processor has `vector`; off it always has.
bool pc_has_vector(PcVector vector);
// The name GLOBE_SIMD knows a set by ("off", "avx2", ... as the rows say),
// and the set of a name; false for a name not known.
const char* pc_vector_name(PcVector vector);
bool pc_vector_named(const char* name, PcVector* vector);
// The names of the sets this processor has, narrowest first, as a list
// for people: "off, avx2 or avx512vbmi".
std::string pc_vector_names();
// For tests and benchmarks: the loops use `vector` from now on. False, and
// nothing changed, when the processor lacks it.
bool pc_vector_use(PcVector vector);

// BIOS video service, interrupt 10h function 00h: set video mode.
// 13h clears display memory and shows the graphics screen; 03h returns to
// text. Standard output is flushed before the display changes.
void pc_bios_set_mode(uint8_t mode);
uint8_t pc_bios_mode();

// Console keyboard. pc_kbhit reports a waiting key without consuming it; it
// is the once-per-frame poll at which the frame rate is kept. pc_getch
// consumes one key, waiting for it if needed; keys without a character come
// as 0 followed by their scan code.
int pc_kbhit();
int pc_getch();

// Busy-wait of the console library, in milliseconds.
void pc_delay(unsigned ms);

// Seconds since the epoch, as the C library's time(0) gives them.
long pc_time();

// The clock behind the retrace signal, delay and frame pacing, in
// nanoseconds since start-up.
uint64_t pc_clock_ns();

// For tests: replace the real clock by one that stands still except when
// the layer sleeps, so that waits take no real time and end exactly.
void pc_clock_use_test(uint64_t start_ns);
