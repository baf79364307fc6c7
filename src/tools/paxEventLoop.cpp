/*
 * Runs timers and posted callbacks from DoEvents on one thread. PlainEventLoop keeps a list of its
 * live timers by id and fires each one whose due time on the loop's clock has come. Delay and
 * RunFor sleep in short steps and pump events between them. A process-wide pointer selects the
 * loop that the free functions and paxZoTimer use. paxZoTimer gets past the platform timer's limit
 * with a long mode: it ticks at the longest period, counts elapsed steady time, and then switches
 * to one direct period for the rest before raising OnTimer.
 */
#include "paxEventLoop.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace pax {

void SystemClock::SleepFor(Millis d) {
    if (d.count() > 0) std::this_thread::sleep_for(d);
}

// ---- PlainEventLoop ----

class PlainEventLoop::Timer final : public LoopTimer {
public:
    // Each timer registers itself under a fresh id. Ids are never reused, so a stale id in
    // DoEvents' snapshot cannot match a later timer.
    explicit Timer(PlainEventLoop* loop) : loop_(loop), id_(loop->nextId_++) { loop_->timers_.push_back({id_, this}); }
    ~Timer() override {
        // A null loop_ means the loop was destroyed first and has already forgotten this timer.
        if (!loop_) return;
        auto& v = loop_->timers_;
        v.erase(std::remove_if(v.begin(), v.end(), [this](const Entry& e) { return e.id == id_; }), v.end());
    }
    void Start(Millis period) override {
        // A zero or negative period becomes 1 ms.
        period_ = std::max(period, Millis(1));
        active_ = true;
        due_ = (loop_ ? loop_->clock_->Now() : SteadyTime{}) + period_;
    }
    void Stop() override { active_ = false; }
    bool IsActive() const override { return active_; }
    Millis Period() const override { return period_; }

    PlainEventLoop* loop_;
    uint64_t id_;
    Millis period_{0};
    SteadyTime due_{};
    bool active_ = false;
};

PlainEventLoop::PlainEventLoop(Clock* clock) : clock_(clock ? clock : &systemClock_) {}

PlainEventLoop::~PlainEventLoop() {
    // Detaches the surviving timers so that their destructors and Start do not reach into the
    // destroyed loop.
    for (auto& e : timers_) e.timer->loop_ = nullptr;
}

std::unique_ptr<LoopTimer> PlainEventLoop::CreateTimer() { return std::make_unique<Timer>(this); }

void PlainEventLoop::Post(std::function<void()> fn) { posted_.push_back(std::move(fn)); }

void PlainEventLoop::DoEvents() {
    if (!posted_.empty()) {
        std::vector<std::function<void()>> now;
        // Swapping the queue out first means callbacks posted by a running callback wait for the
        // next DoEvents.
        now.swap(posted_);
        for (auto& fn : now) fn();
    }
    // Snapshot the ids: a handler may create or destroy timers, or wait and
    // so run this loop again.
    std::vector<uint64_t> ids;
    ids.reserve(timers_.size());
    for (const auto& e : timers_) ids.push_back(e.id);
    for (uint64_t id : ids) {
        auto it = std::find_if(timers_.begin(), timers_.end(), [id](const Entry& e) { return e.id == id; });
        if (it == timers_.end()) continue;
        Timer* t = it->timer;
        if (!t->active_ || clock_->Now() < t->due_) continue;
        // The next due time counts from now, not from the old due time, so a tick that is several
        // periods late fires once. Setting it before the handler runs lets a Start call inside the
        // handler take effect.
        t->due_ = clock_->Now() + t->period_;
        if (t->OnTimeout) {
            auto fn = t->OnTimeout;  // the handler may replace or destroy the timer
            fn();
        }
    }
}

void PlainEventLoop::RunFor(Millis d, Millis step) {
    // Example with d 25 ms and step 10 ms on a manual clock: pump, sleep 10, pump, sleep 10, pump,
    // sleep 5, pump. The clock ends exactly at end.
    SteadyTime end = clock_->Now() + d;
    DoEvents();
    while (clock_->Now() < end) {
        Millis left = std::chrono::duration_cast<Millis>(end - clock_->Now());
        Sleep(std::min(step, left));
        DoEvents();
    }
}

// ---- the current loop ----

namespace {
// Null means no loop is installed; CurrentEventLoop then uses a plain loop created on first use.
EventLoop* g_loop = nullptr;

EventLoop& DefaultLoop() {
    static PlainEventLoop loop;
    return loop;
}
}  // namespace

EventLoop& CurrentEventLoop() { return g_loop ? *g_loop : DefaultLoop(); }
void InstallEventLoop(EventLoop* loop) { g_loop = loop; }
void DoEvents() { CurrentEventLoop().DoEvents(); }
SteadyTime SteadyNow() { return CurrentEventLoop().GetClock().Now(); }

void Delay(int64_t ms) {
    if (ms <= 0) return;
    EventLoop& loop = CurrentEventLoop();
    SteadyTime end = loop.GetClock().Now() + Millis(ms);
    for (;;) {
        SteadyTime now = loop.GetClock().Now();
        if (now >= end) break;
        // ceil turns a remainder below 1 ms into 1 ms rather than 0, which SystemClock::SleepFor
        // skips, so the loop does not spin.
        loop.Sleep(std::min(Millis(10), std::chrono::ceil<Millis>(end - now)));
        loop.DoEvents();
    }
}

}  // namespace pax

// ---- paxZoTimer ----

namespace {
constexpr int64_t kPlatformMax = 65535;   // longest period of the platform timer
constexpr double kLongestInterval = 86399;  // one day less a second
}  // namespace

paxZoTimer::paxZoTimer() : timer_(pax::CurrentEventLoop().CreateTimer()) {
    // The underlying timer comes from whichever loop is current when this object is constructed.
    timer_->OnTimeout = [this] { Tick(); };
}

paxZoTimer::~paxZoTimer() = default;

void paxZoTimer::SetInterval(double seconds) {
    if (seconds < 0) seconds = 0;
    if (seconds >= 86400) seconds = kLongestInterval;
    // Example: 1.23456 s is kept as 1.2346 s and runs as 1235 ms.
    intervalSec_ = std::round(seconds * 10000.0) / 10000.0;
    intervalMs_ = std::llround(intervalSec_ * 1000.0);
    Apply();
}

bool paxZoTimer::Enabled() const { return enabled_; }

void paxZoTimer::SetEnabled(bool on) {
    enabled_ = on;
    if (on) Apply();
    else timer_->Stop();
}

void paxZoTimer::Apply() {
    pax::Millis period;
    if (intervalMs_ <= kPlatformMax) {
        direct_ = true;
        period = pax::Millis(intervalMs_);
    } else {
        // Long mode: tick at the platform's longest period and count the
        // elapsed time on the steady clock (never the time of day).
        direct_ = false;
        start_ = pax::CurrentEventLoop().GetClock().Now();
        period = pax::Millis(kPlatformMax);
    }
    // An interval of 0 stops the timer even while enabled_ stays true.
    if (!enabled_ || intervalMs_ <= 0) {
        timer_->Stop();
        return;
    }
    timer_->Start(period);
}

void paxZoTimer::Tick() {
    if (direct_) {
        if (OnTimer) {
            // alive_ dies with this object, so a weak copy taken before the handler tells whether
            // the handler destroyed it. After that, no member may be touched.
            std::weak_ptr<int> alive = alive_;
            auto fn = OnTimer;
            fn();
            if (alive.expired()) return;  // the handler released this timer
        }
        // Apply restarts the cycle, and for intervals above the limit it returns to long mode with
        // a new start time.
        if (enabled_) Apply();
        return;
    }
    // Example with 200 000 ms: the ticks at 65 535 and 131 070 ms leave 134 465 and 68 930 ms, so
    // both just return. At 196 605 ms, 3 395 ms are left, and a direct tick of that length raises
    // OnTimer at 200 000 ms.
    auto elapsed = std::chrono::duration_cast<pax::Millis>(pax::CurrentEventLoop().GetClock().Now() - start_).count();
    int64_t remaining = intervalMs_ - elapsed;
    if (remaining >= kPlatformMax) return;
    // A tick that arrives after the interval has already passed gives a negative remainder; it is
    // raised to 1 ms so OnTimer follows almost at once.
    remaining = std::clamp<int64_t>(remaining, 1, kPlatformMax - 1);
    direct_ = true;
    timer_->Start(pax::Millis(remaining));
}
