// The browser program Kelvo3.
//
//   Kelvo3               the main window
//   Kelvo3 /shutdown     asks the coordinator to end; no window
//
// Developer switches (not for users): --ml-package prints the dictionary
// sections of the program's windows in their built-in texts;
// --quit-after-paint ends once the main window has painted, printing the
// wall-clock time of that paint as "painted_ns=<ns since the epoch>" (the
// start-up benchmark reads it).
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "QtEventLoop.h"
#include "frmMain.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kelvo3");
    QApplication::setOrganizationName("Tarvik");
    QtEventLoop loop;
    loop.Install();

    std::vector<std::string> args;
    bool mlPackage = false, quitAfterPaint = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--ml-package") mlPackage = true;
        else if (a == "--quit-after-paint") quitAfterPaint = true;
        else args.push_back(a);
    }

    StartOptions opts;
    if (quitAfterPaint) {
        opts.LinkKelvoSrv = false;
        opts.ShowTips = false;
        opts.OnFirstPaint = [] {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
            std::printf("painted_ns=%lld\n", static_cast<long long>(ns));
            std::fflush(stdout);
            QCoreApplication::exit(0);
        };
    }
    frmMain w(opts);
    if (mlPackage) {
        std::fputs(w.MLPackage().c_str(), stdout);
        return 0;
    }
    if (!w.FormLoad(args)) return 0;
    return QApplication::exec();
}
