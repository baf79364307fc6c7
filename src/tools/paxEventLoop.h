// Waiting without freezing: the event loop every wait pumps, its timers and
// steady clock, the long-interval timer and Delay.
//
// The programs run one thread. Every wait (an HTTP exchange, a pause, a
// transaction waiting for its answer) calls DoEvents(), so timers and user
// commands can run inside it. The Qt programs install an adapter over their
// own event loop; the command-line program and the tests use PlainEventLoop.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pax {

using SteadyTime = std::chrono::steady_clock::time_point;
using Millis = std::chrono::milliseconds;

// A monotonic clock; a wait never depends on the time of day.
class Clock {
public:
    virtual ~Clock() = default;
    virtual SteadyTime Now() const = 0;
    // Blocks for d (a manual clock advances instead).
    virtual void SleepFor(Millis d) = 0;
};

class SystemClock final : public Clock {
public:
    SteadyTime Now() const override { return std::chrono::steady_clock::now(); }
    void SleepFor(Millis d) override;
};

// A clock that moves only when told to: timer tests run in no real time.
class ManualClock final : public Clock {
public:
    SteadyTime Now() const override { return now_; }
    void SleepFor(Millis d) override { now_ += d; }
    void Advance(Millis d) { now_ += d; }

private:
    SteadyTime now_{};
};

// A periodic platform timer. OnTimeout runs on the loop's thread from
// inside DoEvents().
class LoopTimer {
public:
    virtual ~LoopTimer() = default;
    virtual void Start(Millis period) = 0;  // (re)starts: the next tick is one period from now
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
    virtual Millis Period() const = 0;
    std::function<void()> OnTimeout;
};

class EventLoop {
public:
    virtual ~EventLoop() = default;
    // Processes what is pending now and returns without blocking.
    virtual void DoEvents() = 0;
    virtual std::unique_ptr<LoopTimer> CreateTimer() = 0;
    virtual Clock& GetClock() = 0;
    // Waits about d while staying responsive (used by Delay's 10 ms steps).
    virtual void Sleep(Millis d) { GetClock().SleepFor(d); }
};

// The loop of the command-line program and the tests: timers fire from
// DoEvents() when their time on the loop's clock has come.
class PlainEventLoop final : public EventLoop {
public:
    explicit PlainEventLoop(Clock* clock = nullptr);  // null: the system clock
    ~PlainEventLoop() override;

    void DoEvents() override;
    std::unique_ptr<LoopTimer> CreateTimer() override;
    Clock& GetClock() override { return *clock_; }

    // Runs the loop until d has passed on its clock, in steps of at most
    // `step` (tests with a manual clock use this to play time forward).
    void RunFor(Millis d, Millis step = Millis(10));
    // Queues fn to run once from the next DoEvents().
    void Post(std::function<void()> fn);

private:
    class Timer;
    friend class Timer;
    struct Entry {
        uint64_t id;
        Timer* timer;
    };
    SystemClock systemClock_;
    Clock* clock_;
    std::vector<Entry> timers_;
    std::vector<std::function<void()>> posted_;
    uint64_t nextId_ = 1;
};

// The loop that waits use; a plain loop over the system clock until a
// program installs its own. Install(nullptr) goes back to the plain loop.
EventLoop& CurrentEventLoop();
void InstallEventLoop(EventLoop* loop);

void DoEvents();
SteadyTime SteadyNow();
// Returns after ms milliseconds, sleeping in steps of 10 ms and processing
// pending events after each step. Delay(0) returns at once.
void Delay(int64_t ms);

}  // namespace pax

// A timer whose interval may be longer than the platform timer's 65 535 ms
// limit (up to one day less a second). Raises OnTimer once per interval.
class paxZoTimer {
public:
    paxZoTimer();
    ~paxZoTimer();
    paxZoTimer(const paxZoTimer&) = delete;
    paxZoTimer& operator=(const paxZoTimer&) = delete;

    // Seconds, four decimals; 86 400 or more is stored as 86 399.
    double Interval() const noexcept { return intervalSec_; }
    void SetInterval(double seconds);
    bool Enabled() const;
    void SetEnabled(bool on);

    // Event Timer.
    std::function<void()> OnTimer;

private:
    void Apply();
    void Tick();

    std::unique_ptr<pax::LoopTimer> timer_;
    double intervalSec_ = 0;
    int64_t intervalMs_ = 0;
    bool direct_ = true;
    bool enabled_ = false;
    pax::SteadyTime start_{};
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
