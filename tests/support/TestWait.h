// Waiting in tests for something another part does (a timer, a process, a
// file): check, pause, check again, until it holds or a generous limit has
// passed. The limits are generous because tests must pass on a loaded
// machine; they never measure time.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace kelvotest {

// Between checks: a plain sleep. A test whose condition needs the event
// loop (the exchange, the model's timers) passes a pause that runs it, such
// as pax::Delay.
inline void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// True as soon as pred holds; false when it still does not after limit.
inline bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit,
                    const std::function<void(int)>& pause = SleepMs) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return pred();
        pause(20);
    }
    return true;
}

inline bool WaitFor(const std::function<bool()>& pred, int seconds = 30,
                    const std::function<void(int)>& pause = SleepMs) {
    return WaitFor(pred, std::chrono::seconds(seconds), pause);
}

}  // namespace kelvotest
