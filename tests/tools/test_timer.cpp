// The long-interval timer and Delay, on a manual clock: no real waiting.
#include <gtest/gtest.h>

#include <vector>

#include "paxEventLoop.h"

using namespace std::chrono_literals;
using pax::Millis;

namespace {

// Each test installs loop as the event loop in SetUp and uninstalls it in TearDown, so timers and
// Delay inside the test run on the manual clock and not on real time.
class ManualLoop : public ::testing::Test {
protected:
    void SetUp() override { pax::InstallEventLoop(&loop); }
    void TearDown() override { pax::InstallEventLoop(nullptr); }

    // Seconds since the start at which the timer fired.
    std::vector<double> Run(paxZoTimer& t, Millis total, Millis step = 100ms) {
        std::vector<double> at;
        auto start = clock.Now();
        // Times come from the manual clock, so each one is a whole multiple of step, and a firing
        // can land up to one step after its due time, which is why the tests compare with a
        // tolerance.
        t.OnTimer = [&] { at.push_back(std::chrono::duration<double>(clock.Now() - start).count()); };
        loop.RunFor(total, step);
        return at;
    }

    pax::ManualClock clock;
    // Declared after clock so that clock is already constructed when loop takes its address.
    pax::PlainEventLoop loop{&clock};
};

}  // namespace

TEST_F(ManualLoop, ShortIntervalFiresEveryPeriod) {
    paxZoTimer t;
    t.SetInterval(2);
    t.SetEnabled(true);
    // The extra 50 ms past 10 s lets the fifth firing, due at 10 s, be counted: 2, 4, 6, 8 and 10
    // seconds.
    auto at = Run(t, 10'050ms, 50ms);
    ASSERT_EQ(at.size(), 5u);
    for (std::size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(at[i], 2.0 * (i + 1), 0.06);
}

TEST_F(ManualLoop, LongIntervalFiresOncePerInterval) {
    paxZoTimer t;
    t.SetInterval(100);
    t.SetEnabled(true);
    auto at = Run(t, 350s, 500ms);
    // Not every 65.5 s: at 100, 200 and 300 seconds.
    ASSERT_EQ(at.size(), 3u);
    // The tolerances grow by 0.6 s per firing, which lets each firing's lateness of up to one 500
    // ms step add up.
    EXPECT_NEAR(at[0], 100, 0.6);
    EXPECT_NEAR(at[1], 200, 1.2);
    EXPECT_NEAR(at[2], 300, 1.8);
}

TEST_F(ManualLoop, IntervalLimitsAndDisable) {
    paxZoTimer t;
    // 90000 is expected to be clamped to 86399, and 1.23456 to be rounded to four decimals.
    t.SetInterval(90000);
    EXPECT_EQ(t.Interval(), 86399);
    t.SetInterval(1.23456);
    EXPECT_DOUBLE_EQ(t.Interval(), 1.2346);
    // Setting an interval does not enable the timer by itself.
    EXPECT_FALSE(t.Enabled());
    t.SetInterval(1);
    t.SetEnabled(true);
    EXPECT_TRUE(t.Enabled());
    int n = 0;
    t.OnTimer = [&] {
        // Disabling from inside the handler on its second call stops all later firings over the 10
        // seconds.
        if (++n == 2) t.SetEnabled(false);
    };
    loop.RunFor(10s, 100ms);
    EXPECT_EQ(n, 2);
    // A day-long interval spans many platform periods and still fires once.
    t.SetInterval(86399);
    t.SetEnabled(true);
    n = 0;
    t.OnTimer = [&] { ++n; };
    loop.RunFor(86400s, 1000ms);
    EXPECT_EQ(n, 1);
}

TEST_F(ManualLoop, HandlerMayReleaseItsTimer) {
    auto t = std::make_unique<paxZoTimer>();
    t->SetInterval(1);
    t->SetEnabled(true);
    int n = 0;
    t->OnTimer = [&] {
        ++n;
        // The handler destroys its own timer, and the test expects no second call.
        t.reset();
    };
    loop.RunFor(5s, 100ms);
    EXPECT_EQ(n, 1);
}

TEST_F(ManualLoop, DelayPumpsEventsAndUsesTheSteadyClock) {
    int ticks = 0;
    auto timer = loop.CreateTimer();
    timer->OnTimeout = [&] { ++ticks; };
    timer->Start(100ms);
    auto before = clock.Now();
    // Delay(1000) is expected to move the manual clock on by exactly 1000 ms, and the 100 ms timer
    // fires ten times during that wait.
    pax::Delay(1000);
    EXPECT_EQ(clock.Now() - before, 1000ms);
    EXPECT_EQ(ticks, 10);  // the wait processed the timer's events

    before = clock.Now();
    // Zero and negative delays return at once without moving the clock.
    pax::Delay(0);
    EXPECT_EQ(clock.Now(), before);
    pax::Delay(-5);
    EXPECT_EQ(clock.Now(), before);
    EXPECT_EQ(pax::SteadyNow(), clock.Now());
}

// No fixture here, so no manual loop is installed and Delay waits in real time. Only a lower bound
// is checked, since the wait may run longer.
TEST(RealClock, DelayWaitsAboutAsAsked) {
    auto t0 = std::chrono::steady_clock::now();
    pax::Delay(30);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 30ms);
}
