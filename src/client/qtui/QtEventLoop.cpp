/*
 * Adapts the process event loop to Qt. DoEvents and Sleep pump QCoreApplication's queue when one
 * exists, and each timer wraps a precise QTimer that calls its OnTimeout handler. Install makes
 * this the current loop, and the destructor undoes that only while it still is.
 */
#include "QtEventLoop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <thread>

namespace {

class QtLoopTimer final : public pax::LoopTimer {
public:
    QtLoopTimer() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // The handler may stop, restart or destroy this timer.
            if (OnTimeout) {
                // Copied first so the function object survives if the handler reassigns OnTimeout
                // or destroys this timer.
                auto fn = OnTimeout;
                fn();
            }
        });
    }
    void Start(pax::Millis period) override {
        // Clamped to 1..INT32_MAX ms to fit QTimer's int: Start(0) fires every 1 ms, and Period()
        // then reports 1.
        period_ = std::max(period, pax::Millis(1));
        timer_.start(static_cast<int>(std::min<int64_t>(period_.count(), INT32_MAX)));
    }
    void Stop() override { timer_.stop(); }
    bool IsActive() const override { return timer_.isActive(); }
    pax::Millis Period() const override { return period_; }

private:
    QTimer timer_;
    pax::Millis period_{0};
};

}  // namespace

QtEventLoop::QtEventLoop() = default;

QtEventLoop::~QtEventLoop() {
    if (installed_ && &pax::CurrentEventLoop() == this) pax::InstallEventLoop(nullptr);
}

void QtEventLoop::Install() {
    pax::InstallEventLoop(this);
    installed_ = true;
}

void QtEventLoop::DoEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::unique_ptr<pax::LoopTimer> QtEventLoop::CreateTimer() { return std::make_unique<QtLoopTimer>(); }

void QtEventLoop::Sleep(pax::Millis d) {
    if (d.count() <= 0) return;
    const pax::SteadyTime end = clock_.Now() + d;
    if (!QCoreApplication::instance()) {
        clock_.SleepFor(d);
        return;
    }
    // A nested loop that a timer ends: input and timers go on meanwhile.
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(std::min<int64_t>(d.count(), INT32_MAX)), Qt::PreciseTimer, &loop,
                       &QEventLoop::quit);
    loop.exec(QEventLoop::AllEvents);
    // A loop that cannot run (the application is quitting) returns at once.
    const pax::SteadyTime now = clock_.Now();
    // Makes up any shortfall, rounded up: with d = 50 and the loop back after 10 ms, it sleeps
    // about 40 ms more.
    if (now < end) clock_.SleepFor(std::chrono::ceil<pax::Millis>(end - now));
}
