// The main of an offscreen Qt test program: Qt's offscreen platform unless
// QT_QPA_PLATFORM names one (the tests never need a display of their own,
// and the test list is read without the tests' environment too).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <string>
#include <system_error>

#include "QtEventLoop.h"
#include "TestHome.h"

namespace kelvotest {

inline void UseOffscreenQt() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Runs the program's tests in a home of their own ("/tmp/<homePrefix>_XXXXXX"),
// removed afterwards; 2 when that home cannot be made.
inline int RunQtTestsInOwnHome(int argc, char** argv, const std::string& homePrefix) {
    UseOffscreenQt();
    const std::string home = MakeTempDir(homePrefix);
    if (home.empty()) return 2;
    PointHomeAt(home);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int r = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return r;
}

// Runs the program's tests with the client's event loop installed; the
// tests make their own homes.
inline int RunQtTestsWithEventLoop(int argc, char** argv) {
    UseOffscreenQt();
    QApplication app(argc, argv);
    QtEventLoop loop;
    loop.Install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace kelvotest
