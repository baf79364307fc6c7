// A stand-in for the coordinator program in the tests: one copy per user
// (a lock file in the private temporary folder), an application object in
// its server form over the user's connection file, and the server end of
// the file exchange. It applies each window's change to its own copy
// (which saves the connection file), answers, and passes the change on to
// every other window; "DownKelvoSrv" ends it after asking the windows to
// close. It reads the same settings as the windows (the environment names
// the settings roots).
//
// KELVO_HARNESS_LOG: a file that gets "STARTED", "UP <code>" per request
// and "STOPPED". KELVO_HARNESS_LIFE: seconds after which it ends anyway
// (default 120), so that a failed test leaves nothing running.
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include "DBApp.h"
#include "FileTx.h"
#include "KelvoMainSettings.h"
#include "KelvoTxTable.h"
#include "paxErr.h"
#include "paxEventLoop.h"
#include "paxFile.h"

namespace {

std::string Env(const char* name, const std::string& def = {}) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : def;
}

void Note(const std::string& text) {
    const std::string log = Env("KELVO_HARNESS_LOG");
    if (!log.empty()) pax::AppendLog(log, text + "\n");
}

// Acts as the coordinator does on the codes the tests need: the list of
// open windows and the end; the changes of shared state are the table's
// defaults, applied to its application object (which saves the file).
class Handlers : public KelvoTxHandlers {
public:
    explicit Handlers(DBApp& app) : app_(app) {}
    bool ExitRequested = false;
    std::string OpenWindows;

    DBApp& TxApp() override { return app_; }
    void NewCloseWindow(KelvoTxCall& call) override {
        const std::string tag = "<" + call.Field("PID") + ">";
        if (pax::ZoCBool(call.Field("IsOpen"))) {
            if (OpenWindows.find(tag) == std::string::npos) OpenWindows += tag;
        } else {
            OpenWindows = pax::ReplaceAll(OpenWindows, tag, "");
        }
        call.Result(0, "OK");
    }
    void SetCmdTextFont(KelvoTxCall& call) override { call.Result(0, "OK"); }
    void SaveLastStatus(KelvoTxCall& call) override { call.Result(0, "OK"); }
    void ConnKelvo(KelvoTxCall& call) override { call.Result(0, "OK"); }
    void DisConnKelvo(KelvoTxCall& call) override { call.Result(0, "OK"); }
    void DownKelvoSrv(KelvoTxCall& call) override {
        call.Result(0, "OK");
        ExitRequested = true;
    }
    void CloseKelvoAnswered(KelvoTxCall& call) override {
        OpenWindows = pax::ReplaceAll(OpenWindows, "<" + SubStrField(call.Response, "PID") + ">", "");
    }

private:
    DBApp& app_;
};

class Harness : public FileTxSrvEvents {
public:
    Harness(DBApp& app, FileTxSrv& srv) : handlers(app), srv_(srv) {}
    Handlers handlers;

    void UpTxReq(const std::string& ID, std::string& ReqString, std::string& ResString,
                 std::string& OptString) override {
        Note("UP " + TxCodeOf(ReqString));
        KelvoTxCall call;
        call.From = ID;
        std::string why;
        if (HandleKelvoTxRequest(handlers, ReqString, call, why) == KelvoTxOutcome::UnknownCode) {
            OptString = "TxCode=" + call.Code;
            return;
        }
        pax::DoEvents();
        ResString = call.Response->OutputXmlString();
        if (KelvoTxRouteOf(call.Code)->ForwardToWindows)
            srv_.SendDownTx(call.Request->OutputXmlString(), "", "<" + ID + ">");
        pax::Delay(200);
    }
    void DownTxRes(const std::string& ID, std::string& ResString, std::string& OptString) override {
        if (OptString != "OK") return;
        KelvoTxCall call;
        call.From = ID;
        HandleKelvoTxAnswer(handlers, ResString, call);
    }

private:
    FileTxSrv& srv_;
};

}  // namespace

int main() {
    DBApp app;
    app.SetIsServer(true);
    const KelvoMainLibSettings& s = KelvoMainSettings();
    if (pax::EnsurePrivateFolder(s.TempPath) != "OK") return 2;
    const std::string lockPath = KelvoSrvLockFilePath(s.TempPath);
    const int lock = ::open(lockPath.c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) return 0;  // another copy runs

    app.LoadConnItems();
    app.LoadWebDCItems(false);

    FileTxSrv srv;
    srv.SetRefreshTime(20);
    srv.SetTxTimeout(10);
    Harness h(app, srv);
    srv.SetEvents(&h);
    const KelvoExchangePaths p = KelvoSrvExchangePaths();
    srv.Start(p.WorkFile, p.ReqWorkFile, p.WorkFile1, p.ReqWorkFile1, -1, 0.1);
    if (srv.OptStatus() != 0) {
        Note("START FAILED " + srv.OptString());
        return 1;
    }
    Note("STARTED");
    const auto end = pax::SteadyNow() + std::chrono::seconds(std::atoi(Env("KELVO_HARNESS_LIFE", "120").c_str()));
    while (!h.handlers.ExitRequested && pax::SteadyNow() < end) pax::Delay(20);

    // Ask every open window to close, then leave.
    SubStr& close = *KelvoTxItems().Item(std::string("CloseKelvo"))->SSReqTitle();
    SetSubStrField(close, "IsHard", "True");
    for (int i = 0; i < 5 && !h.handlers.OpenWindows.empty(); ++i) {
        srv.SendDownTx(close.OutputXmlString(), "", "");
        for (int k = 0; k < 5; ++k) pax::Delay(100);
    }
    srv.Shutdown();
    Note("STOPPED");
    return 0;
}
