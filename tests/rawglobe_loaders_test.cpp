// SPDX-License-Identifier: MIT
// rawglobe_loaders_test.cpp - the .raw and .pal loaders against files built
// here: what each prints on standard output, what it returns, and the
// sizes it reports.
#include <globe/pc.h>
#include <globe/palette.h>
#include <globe/raw.h>
#include "tests/run.h"
#include <globe/vga.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

namespace {
// Width goes in bytes 0 and 1 and height in the bytes from 2 on. The array starts unset, so the
// two fields must fill all of raw_header_bytes. Sizes of 0 or below are written as given, which
// lets the cases build headers that no real picture would have.
std::string header(int16_t w, int16_t h)
{
    uint8_t bytes[raw_header_bytes];
    raw_put_field(bytes, w);
    raw_put_field(bytes + 2, h);
    return std::string(reinterpret_cast<const char*>(bytes), raw_header_bytes);
}

// Pixel bytes that differ from their neighbours and from 0.
std::string pattern(size_t n)
{
    // The remainder is 0 to 254, so adding 1 keeps 0 out and a pixel can't be taken for the zero
    // fill behind the image. Neighbours differ by 37, or by 38 where i / 251 steps up: bytes 0 and
    // 1 are 1 and 38, bytes 250 and 251 are 71 and 109. Without the i / 251 term the bytes would
    // repeat after 255.
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char(1 + (i * 37 + i / 251) % 255);
    return s;
}

// Rows give the members in order, so a row that stops after the output is one the loader must
// reject.
struct RawCase {
    const char* why;
    std::string bytes;      // the file's contents; unused when missing
    bool missing = false;
    std::string output;     // with NAME for the file's name
    bool loads = false;
};

std::string with_name(std::string text, const std::string& name)
{
    // The search starts from the front again after each replacement, so the name put in must not
    // itself contain NAME.
    for (size_t at; (at = text.find("NAME")) != std::string::npos;) text.replace(at, 4, name);
    return text;
}

TEST(LoadRaw, ReportsAndReturnsWhatTheFileHolds)
{
    // The third number printed is the file's length, header included: 4 + 320 * 200 = 64004. It is
    // compared with the signed product of the fields, so -1 x -5 needs 4 + 5 = 9 bytes. The last
    // two sizes around the limit both match their length: 2 * 32766 = 65532 fits, while 13 * 5041
    // = 65533 is refused for its size alone. In the three-byte file, ff ff is -1 and 01 with a
    // missing 00 is 1.
    const RawCase cases[] = {
        {"320 x 200 in 64 004 bytes loads", header(320, 200) + pattern(64000), false, "320 , 200 : 64004 \n", true},
        {"one byte too many", header(320, 200) + pattern(64001), false, "320 , 200 : 64005 \nInvalid file NAME\n"},
        {"one byte too few", header(320, 200) + pattern(63999), false, "320 , 200 : 64003 \nInvalid file NAME\n"},
        {"0 x 7 passes the length test, then has nothing to allocate", header(0, 7), false, "0 , 7 : 4 \nAlloc failed\n"},
        {"-1 x -5 is 5 pixels", header(-1, -5) + pattern(5), false, "-1 , -5 : 9 \n", true},
        {"the largest image, 65 532 pixels", header(2, 32766) + pattern(65532), false, "2 , 32766 : 65536 \n", true},
        {"65 533 pixels pass the 16-bit index", header(13, 5041) + pattern(65533), false,
         "13 , 5041 : 65537 \nNAME has 65533 bytes of pixels, more than the 65532 an image can hold\n"},
        {"a header promising a gigabyte", header(32767, 32767) + "abcd", false, "32767 , 32767 : 8 \nInvalid file NAME\n"},
        {"shorter than the header: missing bytes read as 0", "\xff\xff\x01", false, "-1 , 1 : 3 \nInvalid file NAME\n"},
        {"an empty file", "", false, "0 , 0 : 0 \nInvalid file NAME\n"},
        {"a missing file", "", true, "Cannot open NAME\n"},
    };
    std::string dir = temp_dir("load_raw");
    int n = 0;
    for (const RawCase& c : cases) {
        std::string name = dir + "/image" + std::to_string(n++) + ".raw";
        if (!c.missing) write_file(name, c.bytes);
        // No row has 12345 as a size, so a field that load_raw leaves unwritten fails the
        // comparison below.
        int16_t w = 12345, h = 12345;
        testing::internal::CaptureStdout();
        uint8_t* pixels = load_raw(name.c_str(), &w, &h);
        // The capture ends before the first check, because a failure message printed during it
        // would be swallowed too.
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, with_name(c.output, name)) << c.why;
        ASSERT_EQ(pixels != nullptr, c.loads) << c.why;
        if (!c.missing) {
            // The added zeros make both fields readable even for the empty file. In a file with a
            // whole header they lie behind it and change nothing.
            std::string read = c.bytes + std::string(raw_header_bytes, '\0');   // missing bytes read as 0
            const uint8_t* fields = reinterpret_cast<const uint8_t*>(read.data());
            EXPECT_EQ(w, raw_field(fields)) << c.why << ": set even when rejected";
            EXPECT_EQ(h, raw_field(fields + 2)) << c.why;
        }
        if (!pixels) continue;
        // This can't wrap below 0: a row that gets here has loaded, and those rows all have a full
        // header.
        size_t count = c.bytes.size() - raw_header_bytes;
        EXPECT_TRUE(std::equal(c.bytes.begin() + raw_header_bytes, c.bytes.end(), pixels,
                               [](char f, uint8_t p) { return uint8_t(f) == p; }))
            << c.why;
        // For 320 x 200 this checks 65536 - 64000 = 1536 bytes, and for the largest image the last
        // 4.
        EXPECT_TRUE(std::all_of(pixels + count, pixels + 65536, [](uint8_t b) { return b == 0; }))
            << c.why << ": the rest of the 64 KiB block is 0";
        // The caller owns the block and gives it back through pc_segment_free, not delete or free.
        pc_segment_free(pixels);
    }
}

TEST(LoadRaw, AFolderOrAFifoCannotBeOpened)
{
    std::string dir = temp_dir("load_raw_special");
    std::string folder = dir + "/folder.raw", fifo = dir + "/fifo.raw";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a
    // loader that simply opened it would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    for (const std::string& name : {folder, fifo}) {
        int16_t w, h;
        testing::internal::CaptureStdout();
        uint8_t* pixels = load_raw(name.c_str(), &w, &h);   // a FIFO without a writer must not block
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cannot open " + name + "\n");
        EXPECT_EQ(pixels, nullptr);
    }
}

TEST(LoadRaw, ReportsAFailedAllocation)
{
    std::string name = temp_dir("load_raw_alloc") + "/a.raw";
    write_file(name, header(4, 2) + pattern(8));
    int16_t w, h;
    // Armed right before the load, so that the failure falls on the image's block. The file is
    // valid, 4 + 4 * 2 = 12 bytes, and the size line is still printed because it comes before the
    // allocation.
    pc_segment_fail_next(1);
    testing::internal::CaptureStdout();
    uint8_t* pixels = load_raw(name.c_str(), &w, &h);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "4 , 2 : 12 \nAlloc failed\n");
    EXPECT_EQ(pixels, nullptr);
}

struct PalCase {
    const char* why;
    size_t length;   // bytes of pattern; SIZE_MAX for a missing file
    bool loads;
};

TEST(LoadPal, NeedsAllOf256EntriesAndIgnoresWhatFollows)
{
    // A palette takes 256 * 3 = 768 bytes, so 767 leaves the last blue missing.
    const PalCase cases[] = {
        {"an empty file", 0, false},
        {"one byte short", 767, false},
        {"one entry only", 3, false},
        {"exactly 256 entries", 768, true},
        {"1 000 bytes: the first 768 count", 1000, true},
        {"a missing file", SIZE_MAX, false},
    };
    std::string dir = temp_dir("load_pal");
    int n = 0;
    for (const PalCase& c : cases) {
        std::string name = dir + "/p" + std::to_string(n++) + ".pal", bytes;
        // The assignment inside the call keeps the contents for the comparison below. For a
        // missing file, bytes stays empty and is not read.
        if (c.length != SIZE_MAX) write_file(name, bytes = pattern(c.length));
        testing::internal::CaptureStdout();
        Rgb* p = load_pal(name.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.why << ": the palette loader prints nothing";
        ASSERT_EQ(p != nullptr, c.loads) << c.why;
        if (!p) continue;
        for (int i = 0; i < 256; ++i) {
            // The cast matters where char is signed: the pattern goes up to 255, and a byte above
            // 127 would compare as negative.
            ASSERT_EQ(p[i].red, uint8_t(bytes[i * 3])) << c.why << ", entry " << i;
            ASSERT_EQ(p[i].green, uint8_t(bytes[i * 3 + 1])) << c.why << ", entry " << i;
            ASSERT_EQ(p[i].blue, uint8_t(bytes[i * 3 + 2])) << c.why << ", entry " << i;
        }
        // load_pal hands over an array made with new[], which the caller must release.
        delete[] p;
    }
}

TEST(LoadPal, IntensitiesAreStoredAsReadAndTheDacKeepsTheirLowSixBits)
{
    std::string name = temp_dir("load_pal_bits") + "/p.pal", bytes(768, '\0');
    // Entry 9 starts at byte 27. Its values straddle the six-bit limit: 64, 65 and 127 keep 0, 1
    // and 63 of their low bits, so masking in the loader and masking in the DAC give different
    // results.
    bytes[9 * 3] = 64, bytes[9 * 3 + 1] = 65, bytes[9 * 3 + 2] = 127;
    bytes[255 * 3 + 2] = 63;
    write_file(name, bytes);
    Rgb* p = load_pal(name.c_str());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ((std::array{p[9].red, p[9].green, p[9].blue}), (std::array<uint8_t, 3>{64, 65, 127}));
    pc_clock_use_test(0);
    // The palette goes out to the DAC and comes back in a second array, so p still holds the
    // unmasked bytes that the loop compares against.
    pal_set(p);
    Rgb saved[256];
    pal_save(saved);
    EXPECT_EQ((std::array{saved[9].red, saved[9].green, saved[9].blue}), (std::array<uint8_t, 3>{0, 1, 63}));
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(saved[i].red, p[i].red & 63) << i;
        ASSERT_EQ(saved[i].green, p[i].green & 63) << i;
        ASSERT_EQ(saved[i].blue, p[i].blue & 63) << i;
    }
    delete[] p;
}
}
