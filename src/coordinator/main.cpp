// KelvoSrv3: the tray coordinator of the browser windows of one user.
// It has no command line; the windows start it (hidden) when they cannot
// reach it, and it ends on a "DownKelvoSrv" request, from its tray menu, or
// on SIGTERM/SIGINT (a session that ends).
#include <QApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "KelvoMainSettings.h"
#include "KelvoSrv.h"
#include "KelvoSrvFiles.h"
#include "QtEventLoop.h"
#include "frmKelvoSrv.h"
#include "paxAppPath.h"
#include "paxIni.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char c = 1;
    ssize_t n = ::write(g_signalPipe[1], &c, 1);
    (void)n;
}

// The folder of the exchange as the settings name it: the lock lives there,
// beside the files it guards. Read only; nothing is written yet.
std::string ExchangeFolder() {
    paxIniItems l;
    l.Add("TempPath", KelvoMainDefaultSettings().TempPath, "", xpIniItemDataType_TextValue);
    std::string opt;
    pax::LoadIniItems(KelvoMainAppName(), l, KelvoMainEncKey(), opt, false, KelvoMainRegBasePath(),
                      xpRegRoot_HKEY_LOCAL_MACHINE);
    return l.Item(std::string_view("TempPath"))->ValueText();
}

}  // namespace

int main(int argc, char** argv) {
    // One copy per user, decided before anything else is touched: a second
    // one ends at once, without a word.
    KelvoSrvLock lock;
    KelvoSrvLock::Result got = lock.Acquire(ExchangeFolder());
    if (got == KelvoSrvLock::Result::Failed) {
        // No usable exchange folder (the start-up logs why); the lock then
        // goes to a private folder of the user's cache.
        got = lock.Acquire(pax::XdgFolder("XDG_CACHE_HOME", ".cache") + "/kelvo");
    }
    if (got == KelvoSrvLock::Result::HeldElsewhere) return 0;

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName("KelvoSrv3");
    QtEventLoop loop;
    loop.Install();

    frmKelvoSrv form;
    KelvoSrv core(form);
    form.SetCore(&core);

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) == 0) {
        struct sigaction sa {};
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGINT, &sa, nullptr);
    }
    QSocketNotifier* sigNote = nullptr;
    if (g_signalPipe[0] >= 0) {
        sigNote = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &form);
        QObject::connect(sigNote, &QSocketNotifier::activated, &form, [&core] {
            char buf[16];
            ssize_t n = ::read(g_signalPipe[0], buf, sizeof buf);
            (void)n;
            // As a "DownKelvoSrv": the windows are closed, no question.
            core.LogLine("KelvoSrv: end requested by a signal");
            core.RequestEnd(false);
        });
    }

    core.StartUp();
    // The top of the event loop: the end and the menu commands run here,
    // never inside a request that is being handled.
    while (!core.Ended()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        core.RunPending();
    }
    return 0;
}
