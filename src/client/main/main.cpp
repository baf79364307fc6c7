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
//
// KELVO_PALETTE=dark (or light) draws the window in the Fusion style with a
// dark (or light) palette, for desktops that hand Qt no colour scheme (and
// to look at the window in both under Xvfb).
#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "QtEventLoop.h"
#include "frmMain.h"

namespace {

void ApplyPaletteSwitch() {
    const QByteArray want = qgetenv("KELVO_PALETTE").toLower();
    if (want != "dark" && want != "light") return;
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QPalette p = QApplication::style()->standardPalette();
    if (want == "dark") {
        const QColor window(0x35, 0x35, 0x35), base(0x24, 0x24, 0x24), text(0xe6, 0xe6, 0xe6);
        const QColor disabled(0x80, 0x80, 0x80);
        p.setColor(QPalette::Window, window);
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::Base, base);
        p.setColor(QPalette::AlternateBase, QColor(0x2d, 0x2d, 0x2d));
        p.setColor(QPalette::ToolTipBase, window);
        p.setColor(QPalette::ToolTipText, text);
        p.setColor(QPalette::PlaceholderText, disabled);
        p.setColor(QPalette::Text, text);
        p.setColor(QPalette::Button, window);
        p.setColor(QPalette::ButtonText, text);
        p.setColor(QPalette::BrightText, QColor(0xff, 0x6b, 0x6b));
        p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
        p.setColor(QPalette::Midlight, QColor(0x45, 0x45, 0x45));
        p.setColor(QPalette::Mid, QColor(0x2a, 0x2a, 0x2a));
        p.setColor(QPalette::Dark, QColor(0x1e, 0x1e, 0x1e));
        p.setColor(QPalette::Shadow, Qt::black);
        p.setColor(QPalette::Link, QColor(0x6e, 0xa8, 0xff));
        p.setColor(QPalette::LinkVisited, QColor(0xb0, 0x8c, 0xff));
        p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
        p.setColor(QPalette::HighlightedText, Qt::white);
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(QPalette::Disabled, role, disabled);
    }
    QApplication::setPalette(p);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ApplyPaletteSwitch();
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
