// SPDX-License-Identifier: MIT
// vga_buffer_test.cpp - the off-screen buffer: its life cycle, pixel writes
// and reads, runs, lines, fills and the copy to the screen, where writes at
// coordinates outside the frame land, and the unchained register values as
// read back through the ports, written with interrupts disabled.
#include <globe/pc.h>
#include <globe/buffer.h>
#include <globe/vga.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

namespace {
using Pixels = std::vector<std::pair<int, int>>;
using Offsets = std::vector<unsigned>;

// Every byte of a 64 KiB block that is not 0, by offset.
Offsets set_bytes(const uint8_t* block)
{
    Offsets found;
    for (unsigned i = 0; i < 65536; ++i)
        if (block[i]) found.push_back(i);
    return found;
}

Offsets offsets_of(const Pixels& pixels)
{
    Offsets o;
    for (auto [x, y] : pixels) o.push_back(unsigned(320 * y + x));
    std::sort(o.begin(), o.end());
    return o;
}

// A buffer in mode 13h for each test, released after it.
class Buffer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(vga_init_buffer(), 1); }
    void TearDown() override { vga_free_buffer(); }
};

TEST(BufferLifeCycle, InitEntersMode13WithAClearBufferAndTheRowTable)
{
    pc_bios_set_mode(0x03);
    screen = nullptr;
    ASSERT_EQ(vga_init_buffer(), 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(pc_bios_mode(), 0x13);
    EXPECT_EQ(screen, pc_vram());
    EXPECT_TRUE(set_bytes(back).empty());
    for (int y = 0; y < 200; ++y) EXPECT_EQ(row_offset[y], 320 * y) << "row " << y;
    for (int y = 200; y < 256; ++y) EXPECT_EQ(row_offset[y], 0) << "row " << y;

    vga_free_buffer();
    EXPECT_EQ(back, nullptr);
    EXPECT_EQ(pc_bios_mode(), 0x03);
    for (int y = 0; y < 200; ++y) EXPECT_EQ(row_offset[y], 320 * y) << "row " << y << " after free";
}

TEST(BufferLifeCycle, FailedAllocationChangesNothing)
{
    pc_bios_set_mode(0x03);
    screen = nullptr;
    pc_segment_fail_next(1);
    EXPECT_EQ(vga_init_buffer(), 0);
    EXPECT_EQ(back, nullptr);
    EXPECT_EQ(screen, nullptr);
    EXPECT_EQ(pc_bios_mode(), 0x03);

    // The allocator works again: the next call succeeds.
    ASSERT_EQ(vga_init_buffer(), 1);
    vga_free_buffer();
}

TEST(BufferLifeCycle, SecondInitReplacesTheBufferOnlyWhenItCanAllocate)
{
    ASSERT_EQ(vga_init_buffer(), 1);
    vga_put_buffer_pixel(3, 4, 9);
    vga_put_screen_pixel(5, 6, 7);

    // No memory: the present buffer stays, as do the mode and the screen.
    uint8_t* first = back;
    pc_segment_fail_next(1);
    EXPECT_EQ(vga_init_buffer(), 0);
    EXPECT_EQ(back, first);
    EXPECT_EQ(vga_get_pixel(3, 4), 9);
    EXPECT_EQ(pc_vram()[320 * 6 + 5], 7);

    // With memory: a fresh clear buffer, and the mode set again clears the screen.
    ASSERT_EQ(vga_init_buffer(), 1);
    EXPECT_TRUE(set_bytes(back).empty());
    EXPECT_EQ(pc_vram()[320 * 6 + 5], 0);
    vga_free_buffer();
}

// The cases of the original's line routine, with the pixels each draws.
TEST_F(Buffer, LinePixelSets)
{
    struct Case {
        const char* why;
        int16_t x1, x2, y1, y2;
        Pixels pixels;
    } cases[] = {
        {"45 degrees: the row steps before the first pixel; stops short of x2",
         10, 13, 5, 8, {{10, 6}, {11, 7}, {12, 8}}},
        {"vertical: y-major lines end on y2", 7, 7, 0, 3, {{7, 0}, {7, 1}, {7, 2}, {7, 3}}},
        {"horizontal: five pixels, not six", 0, 5, 0, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {"coinciding end points draw nothing", 4, 4, 9, 9, {}},
        {"y-major: the column steps before the pixel", 0, 2, 0, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
        {"x-major leftwards and upwards", 5, 0, 3, 1, {{5, 3}, {4, 3}, {3, 2}, {2, 2}, {1, 1}}},
        {"45 degrees leftwards and upwards", 8, 5, 8, 5, {{8, 7}, {7, 6}, {6, 5}}},
        {"vertical upwards", 3, 3, 6, 2, {{3, 6}, {3, 5}, {3, 4}, {3, 3}, {3, 2}}},
        {"horizontal leftwards", 3, 0, 0, 0, {{3, 0}, {2, 0}, {1, 0}}},
        {"one pixel off the diagonal, y-major", 0, 1, 0, 2, {{0, 0}, {1, 1}, {1, 2}}},
    };
    for (const Case& c : cases) {
        vga_clear_buffer(0);
        vga_line(c.x1, c.x2, c.y1, c.y2, 5);
        EXPECT_EQ(set_bytes(back), offsets_of(c.pixels)) << c.why;
        for (auto [x, y] : c.pixels) EXPECT_EQ(vga_get_pixel(int16_t(x), int16_t(y)), 5) << c.why;
    }
}

TEST_F(Buffer, RunsWriteExactlyTheirLength)
{
    struct Case {
        const char* why;
        bool horizontal;
        int16_t x, y, length;
        Pixels pixels;
    } cases[] = {
        {"hline of length 0", true, 10, 10, 0, {}},
        {"vline of length 0", false, 10, 10, 0, {}},
        {"hline of length -3 writes nothing", true, 10, 10, -3, {}},
        {"hline", true, 316, 199, 4, {{316, 199}, {317, 199}, {318, 199}, {319, 199}}},
        {"vline, one row apart", false, 2, 197, 3, {{2, 197}, {2, 198}, {2, 199}}},
    };
    for (const Case& c : cases) {
        vga_clear_buffer(0);
        if (c.horizontal) vga_hline(c.x, c.y, c.length, 6);
        else vga_vline(c.x, c.y, uint16_t(c.length), 6);
        EXPECT_EQ(set_bytes(back), offsets_of(c.pixels)) << c.why;
    }
}

TEST_F(Buffer, PixelWritesLandOnTheirPixel)
{
    const Pixels corners = {{0, 0}, {319, 0}, {0, 199}, {319, 199}, {123, 45}};
    for (auto [x, y] : corners) {
        int16_t px = int16_t(x), py = int16_t(y);
        unsigned at = unsigned(320 * y + x);
        vga_put_buffer_pixel_direct(px, py, 11);
        EXPECT_EQ(vga_get_pixel(px, py), 11) << x << "," << y;
        vga_put_buffer_pixel(px, py, 12);
        EXPECT_EQ(back[at], 12) << x << "," << y;
        vga_put_screen_pixel(px, py, 13);
        EXPECT_EQ(pc_vram()[at], 13) << x << "," << y;
    }
    EXPECT_EQ(set_bytes(back), offsets_of(corners));
    EXPECT_EQ(set_bytes(pc_vram()), offsets_of(corners));
}

TEST_F(Buffer, DirectWritesNeedNeitherTheTableNorScreen)
{
    uint16_t saved[256];
    std::memcpy(saved, row_offset, sizeof saved);
    std::memset(row_offset, 0, sizeof row_offset);
    screen = nullptr;
    vga_put_vram_pixel(7, 150, 21);
    vga_put_buffer_pixel_direct(8, 151, 22);
    std::memcpy(row_offset, saved, sizeof saved);
    screen = pc_vram();
    EXPECT_EQ(set_bytes(pc_vram()), Offsets{320 * 150 + 7});
    EXPECT_EQ(pc_vram()[320 * 150 + 7], 21);
    EXPECT_EQ(set_bytes(back), Offsets{320 * 151 + 8});
    EXPECT_EQ(vga_get_pixel(8, 151), 22);
}

TEST_F(Buffer, FillsAndTheCopyCoverTheFrameOnly)
{
    vga_clear_buffer(3);
    EXPECT_EQ(back[0], 3);
    EXPECT_EQ(back[63999], 3);
    EXPECT_EQ(back[64000], 0);
    vga_clear_screen(4);
    EXPECT_EQ(pc_vram()[63999], 4);
    EXPECT_EQ(pc_vram()[64000], 0);

    for (unsigned i = 0; i < 65536; ++i) back[i] = uint8_t(i * 7 + 1);
    vga_show_buffer();
    EXPECT_EQ(std::memcmp(pc_vram(), back, 64000), 0);
    EXPECT_EQ(pc_vram()[64000], 0);
    EXPECT_EQ(pc_vram()[65535], 0);
}

// Outside the frame each write lands at its 16-bit offset in its own block,
// rows past 199 of the table reading 0 and the low byte of y choosing the
// entry. A write anywhere else would not show up in the block, or show up
// more than once.
TEST_F(Buffer, OutOfFrameWritesStayInsideTheirBlock)
{
    struct Case {
        const char* why;
        int16_t x, y;
        unsigned table, shifted;   // where writes through the table and by shifts land
    } cases[] = {
        {"one left of the frame", -1, 0, 65535, 65535},
        {"far right on the last row", 32767, 199, 30911, 30911},
        {"row 200: table entry 0", 5, 200, 5, 64005},
        {"row -1: table entry 255", 5, -1, 5, 65221},
        {"row 261: table entry 5", 5, 261, 1605, 17989},
        {"both at their least", -32768, -32768, 32768, 32768},
        {"both at their most", 32767, 32767, 32767, 32447},
    };
    for (const Case& c : cases) {
        std::memset(back, 0, 65536);
        std::memset(pc_vram(), 0, 65536);
        vga_put_buffer_pixel(c.x, c.y, 1);
        EXPECT_EQ(set_bytes(back), Offsets{c.table}) << c.why << ": buffer pixel";
        std::memset(back, 0, 65536);
        vga_put_screen_pixel(c.x, c.y, 1);
        EXPECT_EQ(set_bytes(pc_vram()), Offsets{c.table}) << c.why << ": screen pixel";
        std::memset(pc_vram(), 0, 65536);
        vga_put_buffer_pixel_direct(c.x, c.y, 1);
        EXPECT_EQ(set_bytes(back), Offsets{c.shifted}) << c.why << ": direct buffer pixel";
        EXPECT_EQ(vga_get_pixel(c.x, c.y), 1) << c.why << ": read back";
        vga_put_vram_pixel(c.x, c.y, 1);
        EXPECT_EQ(set_bytes(pc_vram()), Offsets{c.shifted}) << c.why << ": display memory pixel";
    }
}

TEST_F(Buffer, OutOfFrameRunsAndLinesWrapInsideTheBuffer)
{
    // An hline across the end of the block goes on at its start.
    vga_hline(-3, 0, 6, 1);
    EXPECT_EQ(set_bytes(back), (Offsets{0, 1, 2, 65533, 65534, 65535}));

    // The longest hline, from the last pixel: 32 767 bytes, wrapping once.
    std::memset(back, 0, 65536);
    vga_hline(319, 199, 32767, 1);
    Offsets run = set_bytes(back);
    ASSERT_EQ(run.size(), 32767u);
    EXPECT_EQ(run.front(), 0u);
    EXPECT_EQ(run.back(), 65535u);
    EXPECT_EQ(back[63998], 0);
    EXPECT_EQ(back[63999], 1);
    EXPECT_EQ(back[(63999 + 32766) % 65536], 1);
    EXPECT_EQ(back[(63999 + 32767) % 65536], 0);

    // A vline of 300 rows from row 0: 96 000 bytes down, wrapped each 65 536.
    std::memset(back, 0, 65536);
    vga_vline(0, 0, 300, 1);
    Offsets expected;
    for (unsigned i = 0; i < 300; ++i) expected.push_back(320 * i % 65536);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(set_bytes(back), expected);

    // A line from far outside: 32 767 pixels, each one inside the block.
    std::memset(back, 0, 65536);
    vga_line(-32768, -1, 100, 100, 1);
    EXPECT_EQ(set_bytes(back).size(), 32767u);
    EXPECT_EQ(back[(65536 - 32768 + 32000) % 65536], 1);
    EXPECT_EQ(back[(65536 - 2 + 32000) % 65536], 1);
}

TEST(BufferUnchained, RegistersReadBack)
{
    pc_bios_set_mode(0x03);
    std::vector<PortAccess> trace;
    pc_trace_ports(&trace);
    vga_set_unchained();
    pc_trace_ports(nullptr);
    EXPECT_EQ(pc_bios_mode(), 0x13);

    // After the mode set every register access is made with interrupts
    // disabled: four word writes, a byte each to the index and data ports,
    // then the read-modify-write of the maximum scan line.
    struct Access {
        uint16_t port;
        bool write;
    } const accesses[] = {
        {0x3C4, true}, {0x3C5, true}, {0x3C4, true}, {0x3C5, true},
        {0x3D4, true}, {0x3D5, true}, {0x3D4, true}, {0x3D5, true},
        {0x3D4, true}, {0x3D5, false}, {0x3D5, true},
    };
    ASSERT_EQ(trace.size(), std::size(accesses));
    for (size_t i = 0; i < trace.size(); ++i) {
        EXPECT_EQ(trace[i].port, accesses[i].port) << "access " << i;
        EXPECT_EQ(trace[i].write, accesses[i].write) << "access " << i;
        EXPECT_FALSE(trace[i].interrupts_enabled) << "access " << i << " to port " << std::hex << trace[i].port;
    }
    EXPECT_TRUE(pc_interrupts_enabled());

    struct Register {
        const char* name;
        uint16_t index_port;
        uint8_t index, value;
    } registers[] = {
        {"sequencer memory mode: chain-4 off", 0x3C4, 0x04, 0x06},
        {"sequencer map mask: all planes", 0x3C4, 0x02, 0x0F},
        {"CRTC underline location", 0x3D4, 0x14, 0x00},
        {"CRTC mode control", 0x3D4, 0x17, 0xE3},
        {"CRTC maximum scan line: 41h with 7 in bits 4-0", 0x3D4, 0x09, 0x47},
    };
    for (const Register& r : registers) {
        pc_outb(r.index_port, r.index);
        EXPECT_EQ(pc_inb(uint16_t(r.index_port + 1)), r.value) << r.name;
    }
}

// A program of one's own: a framed picture with a diagonal, drawn off screen
// and shown whole.
TEST_F(Buffer, APictureDrawnOffScreenIsShownWhole)
{
    vga_clear_buffer(1);
    vga_hline(10, 10, 100, 2);
    vga_hline(10, 60, 100, 2);
    vga_vline(10, 10, 51, 2);
    vga_vline(109, 10, 51, 2);
    vga_line(11, 60, 11, 60, 3);
    EXPECT_EQ(pc_vram()[320 * 10 + 10], 0);   // nothing on the screen yet
    vga_show_buffer();
    const uint8_t* s = pc_vram();
    EXPECT_EQ(s[0], 1);
    EXPECT_EQ(s[320 * 10 + 10], 2);
    EXPECT_EQ(s[320 * 60 + 109], 2);
    EXPECT_EQ(s[320 * 35 + 10], 2);
    EXPECT_EQ(s[320 * 12 + 11], 3);   // the diagonal starts one row down
    EXPECT_EQ(s[320 * 11 + 11], 1);
    EXPECT_EQ(s[320 * 59 + 58], 3);
    EXPECT_EQ(s[320 * 60 + 59], 3);   // and ends one column short
    EXPECT_EQ(s[63999], 1);
}
}  // namespace
