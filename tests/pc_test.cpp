// SPDX-License-Identifier: MIT
// pc_test.cpp - the emulated PC as a program sees it through the ports and
// the VGA library: the DAC, the retrace signal, the mode set, the index/data
// register pairs and the keyboard buffer.
#include <globe/pc.h>
#include <globe/seam.h>
#include <globe/vga.h>

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstring>
#include <vector>

namespace {
constexpr uint64_t frame_ns = 1000000000ull / 70;
constexpr uint64_t retrace_ns = 1400000;

TEST(Dac, KeepsOnlyTheLowSixBitsOfEachIntensity)
{
    vga_set_dac(7, 64, 65, 127);
    uint8_t r, g, b;
    vga_get_dac(7, &r, &g, &b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 1);
    EXPECT_EQ(b, 63);
}

TEST(Dac, IndexMovesOnAfterEachTripleInBothDirections)
{
    pc_outb(0x3C8, 254);
    for (uint8_t v : {1, 2, 3, 4, 5, 6, 7, 8, 9}) pc_outb(0x3C9, v);   // entries 254, 255, then 0
    EXPECT_EQ(pc_inb(0x3C8), 1);
    pc_outb(0x3C7, 255);
    uint8_t got[6];
    for (auto& v : got) v = pc_inb(0x3C9);
    const uint8_t want[6] = {4, 5, 6, 7, 8, 9};
    EXPECT_EQ(std::memcmp(got, want, 6), 0);
}

TEST(Dac, APartialTripleChangesNothingUntilComplete)
{
    vga_set_dac(9, 10, 20, 30);
    pc_outb(0x3C8, 9);
    pc_outb(0x3C9, 1);
    pc_outb(0x3C9, 2);
    uint8_t r, g, b;
    vga_get_dac(9, &r, &g, &b);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(g, 20);
    EXPECT_EQ(b, 30);
}

// The DAC's index and data ports are shared with anything an interrupt
// might run, so each entry goes through them with interrupts disabled, and
// they are enabled again after it.
TEST(Dac, EntriesGoThroughThePortsWithInterruptsDisabled)
{
    struct Case {
        const char* why;
        void (*access)();
        std::vector<PortAccess> expected;   // interrupts disabled for each
    } cases[] = {
        {"set: the write index, then red, green, blue",
         [] { vga_set_dac(17, 40, 41, 42); },
         {{0x3C8, 17, true, false}, {0x3C9, 40, true, false}, {0x3C9, 41, true, false}, {0x3C9, 42, true, false}}},
        {"get: the read index, then three reads of the entry just set",
         [] {
             uint8_t r, g, b;
             vga_get_dac(17, &r, &g, &b);
         },
         {{0x3C7, 17, true, false}, {0x3C9, 40, false, false}, {0x3C9, 41, false, false}, {0x3C9, 42, false, false}}},
    };
    for (const Case& c : cases) {
        std::vector<PortAccess> trace;
        pc_trace_ports(&trace);
        c.access();
        pc_trace_ports(nullptr);
        ASSERT_EQ(trace.size(), c.expected.size()) << c.why;
        for (size_t i = 0; i < trace.size(); ++i) {
            const PortAccess &got = trace[i], &want = c.expected[i];
            EXPECT_EQ(got.port, want.port) << c.why << ", access " << i;
            EXPECT_EQ(got.value, want.value) << c.why << ", access " << i;
            EXPECT_EQ(got.write, want.write) << c.why << ", access " << i;
            EXPECT_FALSE(got.interrupts_enabled) << c.why << ", access " << i;
        }
        EXPECT_TRUE(pc_interrupts_enabled()) << c.why << ": after";
    }
}

// Each case: where the clock stands when the wait begins, and the retrace
// start it must return at.
struct RetraceCase {
    const char* why;
    uint64_t start, returns_at;
};

TEST(Retrace, WaitReturnsAtTheStartOfARetrace)
{
    const RetraceCase cases[] = {
        {"between retraces", 5 * frame_ns + 3000000, 6 * frame_ns},
        {"during a retrace: the next one, not this one", 7 * frame_ns + 500000, 8 * frame_ns},
        {"at the very start of one", 9 * frame_ns, 10 * frame_ns},
        {"on its last nanosecond", 11 * frame_ns + retrace_ns - 1, 12 * frame_ns},
        {"just after one ends", 13 * frame_ns + retrace_ns, 14 * frame_ns},
    };
    for (const auto& c : cases) {
        pc_clock_use_test(c.start);
        vga_wait_retrace();
        EXPECT_EQ(pc_clock_ns(), c.returns_at) << c.why;
    }
}

TEST(Retrace, StatusBitFollowsTheSeventyHertzFrame)
{
    pc_clock_use_test(20 * frame_ns + retrace_ns / 2);
    EXPECT_EQ(pc_inb(0x3DA) & 0x08, 0x08);
    pc_clock_use_test(30 * frame_ns + retrace_ns + 1000000);   // a fresh read, far from the last
    EXPECT_EQ(pc_inb(0x3DA) & 0x08, 0);
}

TEST(ModeSet, Mode13ClearsDisplayMemoryAndSetsScreen)
{
    std::memset(pc_vram(), 0xAB, 65536);
    screen = reinterpret_cast<uint8_t*>(&screen);   // some other value
    vga_set_mode13();
    EXPECT_EQ(screen, pc_vram());
    EXPECT_EQ(pc_bios_mode(), 0x13);
    for (int i = 0; i < 65536; ++i) ASSERT_EQ(pc_vram()[i], 0) << "offset " << i;
    vga_set_text_mode();
    EXPECT_EQ(pc_bios_mode(), 0x03);
}

TEST(ModeSet, BitSevenKeepsDisplayMemory)
{
    pc_vram()[100] = 5;
    pc_bios_set_mode(0x93);
    EXPECT_EQ(pc_vram()[100], 5);
    pc_bios_set_mode(0x03);
}

TEST(Registers, IndexDataPairsKeepWhatIsWritten)
{
    pc_outw(0x3C4, 0x0F02);   // index in the low byte
    pc_outw(0x3D4, 0xE317);
    pc_outb(0x3D4, 0x09);
    pc_outb(0x3D5, 0x47);
    pc_outb(0x3C4, 0x02);
    EXPECT_EQ(pc_inb(0x3C5), 0x0F);
    pc_outb(0x3D4, 0x17);
    EXPECT_EQ(pc_inb(0x3D5), 0xE3);
    pc_outb(0x3D4, 0x09);
    EXPECT_EQ(pc_inb(0x3D5), 0x47);
    EXPECT_EQ(pc_inb(0x3D4), 0x09);
}

TEST(Memory, SegmentsAreZeroedAndWhole)
{
    uint8_t* block = pc_segment_alloc();
    ASSERT_NE(block, nullptr);
    EXPECT_GE(malloc_usable_size(block), 65536u);   // the last 16-bit offset is inside
    for (int i = 0; i < 65536; ++i) ASSERT_EQ(block[i], 0) << "offset " << i;
    pc_segment_free(block);
}

// Fifteen keys wait at the most, as in the PC's BIOS; a key without a
// character is one of them though it reads as two codes.
TEST(Keyboard, HoldsFifteenKeysAndLosesThoseTypedWhenFull)
{
    std::vector<int> typed, want;
    for (int i = 0; i < 20; ++i) {
        if (i == 3) {
            seam_key(0);
            seam_key(72);
            if (i < 15) want.insert(want.end(), {0, 72});
            continue;
        }
        seam_key('a' + i);
        if (i < 15) want.push_back('a' + i);
    }
    std::vector<int> got;
    while (pc_kbhit()) got.push_back(pc_getch());
    EXPECT_EQ(got, want);
    seam_key(0);   // room again, also for a key of two codes
    seam_key(80);
    EXPECT_EQ(pc_getch(), 0);
    EXPECT_EQ(pc_getch(), 80);
    EXPECT_FALSE(pc_kbhit());
}
}
