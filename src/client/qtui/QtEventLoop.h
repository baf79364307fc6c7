// The event loop of the Qt programs as the tools see it: DoEvents()
// processes what Qt has pending, timers are QTimers, Sleep keeps processing
// events while it waits, and the clock is the steady clock.
//
// Both Qt programs install one at start-up, before anything waits:
//     QApplication app(argc, argv);
//     QtEventLoop loop;
//     loop.Install();
#pragma once

#include "paxEventLoop.h"

class QtEventLoop final : public pax::EventLoop {
public:
    QtEventLoop();
    // Puts the plain loop back when this one was installed.
    ~QtEventLoop() override;
    QtEventLoop(const QtEventLoop&) = delete;
    QtEventLoop& operator=(const QtEventLoop&) = delete;

    // Makes this the loop that every wait of the process pumps.
    void Install();

    void DoEvents() override;
    std::unique_ptr<pax::LoopTimer> CreateTimer() override;
    pax::Clock& GetClock() override { return clock_; }
    void Sleep(pax::Millis d) override;

private:
    pax::SystemClock clock_;
    bool installed_ = false;
};
