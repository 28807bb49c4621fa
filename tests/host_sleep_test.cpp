// SPDX-License-Identifier: MIT
// host_sleep_test.cpp - a host that gives its own sleep takes every wait of
// the machine: a delay, the keyboard's frame pacing and a program spinning
// on the retrace bit; and each ask for keys hands it the clock's time. On
// the test clock, which the machine moves to the end of each wait before
// the host is handed it, so the moments are exact.
#include <globe/pc.h>
#include <globe/seam.h>
#include <globe/vga.h>

#include <gtest/gtest.h>

#include <vector>

namespace {
constexpr uint64_t period_ns = 1000000000ull / 70, retrace_ns = 1400000;
std::vector<uint64_t> targets;   // what the host was asked to sleep until
std::vector<uint64_t> woken;     // where the clock stood as the host's sleep returned

void sleep_until(uint64_t ns)
{
    targets.push_back(ns);
    woken.push_back(pc_clock_ns());
}

// Each ask for keys: its timeout and the time handed with it. The host
// waits out the timeout, as one with no key to give does, and gives a key
// at the ask key_at_ask (0: never).
struct KeyAsk {
    int timeout_ms;
    uint64_t ns;
    bool operator==(const KeyAsk&) const = default;
};
std::vector<KeyAsk> asks;
size_t key_at_ask;

void gather_keys(int timeout_ms, uint64_t ns)
{
    asks.push_back({timeout_ms, ns});
    if (asks.size() == key_at_ask) seam_key('k');
    else pc_clock_use_test(pc_clock_ns() + uint64_t(timeout_ms) * 1000000);
}

const SeamHost sleeping_host = {
    [](uint64_t) {},
    [](const uint8_t*, const uint8_t*, uint64_t) {},
    [](const uint8_t*, const uint8_t*, uint64_t) {},
    gather_keys,
    sleep_until,
};

class HostSleep : public testing::Test {
protected:
    void SetUp() override
    {
        pc_clock_use_test(start);
        seam_attach(&sleeping_host);
        targets.clear();
        woken.clear();
        asks.clear();
        key_at_ask = 0;
    }
    void TearDown() override
    {
        pc_bios_set_mode(0x03);
        seam_attach(nullptr);
        EXPECT_EQ(woken, targets) << "each sleep ends as the clock reads its moment";
    }
    const uint64_t start = 5 * period_ns + 3000000;   // between two retraces
};

TEST_F(HostSleep, TakesADelay)
{
    pc_delay(30);
    EXPECT_EQ(targets, std::vector<uint64_t>{start + 30000000});
    EXPECT_EQ(pc_clock_ns(), start + 30000000);
}

// At 70 frames a second each poll in graphics mode waits for the next frame
// to be scanned out, a retrace's length into the next 1/70 s: the host is
// asked for that moment twice, to wake for the frame and to end the wait.
TEST_F(HostSleep, TakesTheFramePacing)
{
    pc_bios_set_mode(0x13);
    for (int i = 0; i < 5; ++i) pc_kbhit();
    std::vector<uint64_t> frames;
    for (uint64_t k = 6; k <= 10; ++k) frames.insert(frames.end(), 2, k * period_ns + retrace_ns);
    EXPECT_EQ(targets, frames);
}

// The spin sees the bit clear until the next retrace begins, then set.
TEST_F(HostSleep, TakesTheRetraceWait)
{
    pc_bios_set_mode(0x13);
    vga_wait_retrace();
    ASSERT_FALSE(targets.empty());
    EXPECT_EQ(targets.back(), 6 * period_ns) << "the retrace's start";
    EXPECT_EQ(pc_clock_ns(), 6 * period_ns);
}

// The time the host gets with each ask is the clock's as the machine asks:
// a getch asks every 20 ms until a key comes; a poll in graphics mode asks
// once its frame has been scanned out (as TakesTheFramePacing finds it).
TEST_F(HostSleep, AsksForKeysWithTheClocksTime)
{
    key_at_ask = 3;
    EXPECT_EQ(pc_getch(), 'k');
    const uint64_t ms = 1000000;
    EXPECT_EQ(asks, (std::vector<KeyAsk>{{20, start}, {20, start + 20 * ms}, {20, start + 40 * ms}}));
    asks.clear();
    pc_clock_use_test(start);
    pc_bios_set_mode(0x13);
    pc_kbhit();
    EXPECT_EQ(asks, (std::vector<KeyAsk>{{0, 6 * period_ns + retrace_ns}}));
}
}
