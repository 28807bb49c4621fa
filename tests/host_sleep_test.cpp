// SPDX-License-Identifier: MIT
// host_sleep_test.cpp - a host that gives its own sleep takes every wait of
// the machine on the real clock: a delay, the keyboard's frame pacing and a
// program spinning on the retrace bit.
#include <globe/pc.h>
#include <globe/seam.h>
#include <globe/vga.h>

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

namespace {
std::vector<uint64_t> targets;   // what the host was asked to sleep until

// Waits as the machine itself would, and notes the moment asked for.
void sleep_until(uint64_t ns)
{
    targets.push_back(ns);
    while (pc_clock_ns() < ns) {
        timespec pause{0, 100000};
        nanosleep(&pause, nullptr);
    }
}

const SeamHost sleeping_host = {
    [](uint64_t) {},
    [](const uint8_t*, const uint8_t*, uint64_t) {},
    [](const uint8_t*, const uint8_t*, uint64_t) {},
    [](int) {},
    sleep_until,
};

class HostSleep : public testing::Test {
protected:
    void SetUp() override
    {
        seam_attach(&sleeping_host);
        targets.clear();
    }
    void TearDown() override
    {
        pc_bios_set_mode(0x03);
        seam_attach(nullptr);
    }
};

TEST_F(HostSleep, TakesADelay)
{
    uint64_t start = pc_clock_ns();
    pc_delay(30);
    ASSERT_FALSE(targets.empty());
    EXPECT_GE(targets.back(), start + 30000000);
    EXPECT_LT(targets.back(), start + 40000000);
    EXPECT_GE(pc_clock_ns(), start + 30000000);
}

// At 70 frames a second each poll in graphics mode waits for the next frame
// to be scanned out, a retrace's length into the next 1/70 s.
TEST_F(HostSleep, TakesTheFramePacing)
{
    pc_bios_set_mode(0x13);
    for (int i = 0; i < 5; ++i) pc_kbhit();
    ASSERT_GE(targets.size(), 4u);
    for (uint64_t t : targets) EXPECT_EQ(t % (1000000000ull / 70), 1400000u) << "target " << t;
}

TEST_F(HostSleep, TakesTheRetraceWait)
{
    pc_bios_set_mode(0x13);
    vga_wait_retrace();
    ASSERT_FALSE(targets.empty());
    uint64_t now = pc_clock_ns();
    EXPECT_LT(now % (1000000000ull / 70), 1400000u) << "returns inside a retrace";
}
}
