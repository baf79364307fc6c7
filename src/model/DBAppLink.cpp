// The link of a browser window to the coordinator: the exchange client,
// the heartbeat that reconnects it and starts the coordinator when it has
// gone, the requests a window sends, and the changes it receives from the
// coordinator.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DBApp.h"
#include "KelvoMainSettings.h"
#include "KelvoMainText.h"
#include "KelvoSettings.h"
#include "KelvoTxTable.h"
#include "paxEventLoop.h"
#include "paxFile.h"

extern char** environ;

namespace {

// Automatic coordinator starts of this process; never reset.
int32_t& StartCount() {
    static int32_t n = 0;
    return n;
}
constexpr int32_t kMaxStarts = 5;

bool Debug() { return KelvoMainSettings().IsDebug; }

}  // namespace

DBApp::~DBApp() {
    if (heartbeat_) heartbeat_->SetEnabled(false);
    if (link_) {
        link_->SetEvents(nullptr);
        link_.reset();
    }
    // Connections kept elsewhere must not reach a released application.
    if (webDCItems_) {
        for (const auto& c : *webDCItems_) c->SetParent(nullptr);
        webDCItems_->Clear();
    }
    ReapChildren();
}

int32_t DBApp::KelvoSrvStartCount() { return StartCount(); }

std::string DBApp::WorkFilePath() const { return KelvoSrvExchangePaths().WorkFile; }

// ---- the link ----

void DBApp::SetUpLink() {
    if (isServer_ || !linkKelvoSrv_) return;
    if (!heartbeat_) {
        heartbeat_ = std::make_unique<paxZoTimer>();
        heartbeat_->OnTimer = [this] { HeartbeatTick(); };
        heartbeat_->SetInterval(60);
    }
    heartbeat_->SetEnabled(true);
    // The first window of a session starts the coordinator now, not a
    // heartbeat later.
    if (WorkFileStale() && StartCount() < kMaxStarts) {
        ++StartCount();
        StartKelvoSrv();
        pax::Delay(1000);
    }
    ConnectSrv();
}

void DBApp::LinkKelvoSrv() {
    RunOpt("LinkKelvoSrv", [&] { SetUpLink(); });
}

void DBApp::ConnectSrv() {
    if (!link_) {
        link_ = std::make_unique<FileTxCli>();
        linkEvents_ = std::make_unique<LinkEvents>(*this);
        link_->SetEvents(linkEvents_.get());
        link_->SetConnTimeout(1);
        link_->Pacing = LinkPacing;
    } else if (link_->moFileTxItem().ConnStatus == ftConnStatus_Conneted) {
        link_->CloseConnect();
    }
    LogLine("Connect KelvoSrv FileTxSrv");
    link_->Connect(WorkFilePath());
    if (link_->OptStatus() != 0) {
        // Announcing over a link that did not come up would only try the
        // connect again; the heartbeat does that.
        LogLine("Connect TxFeleSrv Fail:" + link_->OptString());
        return;
    }
    if (Debug()) LogLine("Connect TxFeleSrv OK");
    if (!inDownTx_) {
        pax::Delay(1000);
        NewCloseWindow(true);
    }
}

bool DBApp::SendToKelvoSrv(const std::string& ReqString, int32_t PauseMs) {
    if (isServer_ || inDownTx_ || !link_) return false;
    link_->SendUpTx(ReqString, false);
    const bool ok = link_->OptStatus() == 0;
    // The change stays in this window; the heartbeat brings the link back.
    if (!ok) LogLine("SendUpTx(" + TxCodeOf(ReqString) + "):" + link_->OptString());
    pax::Delay(PauseMs);
    return ok;
}

bool DBApp::SendChangeToKelvoSrv(const std::string& ReqString, int32_t MaxWaitMs) {
    if (!SendToKelvoSrv(ReqString, 0)) return false;
    // The answer is taken on the link's timer, which runs inside the waits.
    const auto until = pax::SteadyNow() + std::chrono::milliseconds(MaxWaitMs);
    while (link_ && link_->IsAwaitingUpTx() && pax::SteadyNow() < until) pax::Delay(5);
    return true;
}

bool DBApp::WorkFileStale() const {
    struct stat st {};
    if (::stat(WorkFilePath().c_str(), &st) != 0) {
        if (Debug())
            LogLine("oGETimer_Timer.moFS.GetFile:" + WorkFilePath() + ":" + std::strerror(errno));
        return true;
    }
    const auto now = std::chrono::system_clock::now();
    const auto mtime = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(st.st_mtim.tv_sec) +
                                                                        std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    const auto apart = now > mtime ? now - mtime : mtime - now;
    return apart > std::chrono::seconds(60);
}

void DBApp::StartKelvoSrv() {
    LogLine("Start KelvoSrv at KelvoMain");
    // Hidden and on its own: no terminal, its own session, an argument
    // list and no shell.
    posix_spawn_file_actions_t fa;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&fa);
    posix_spawnattr_init(&attr);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&fa, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    std::string program = srvProgram_;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    const int r = posix_spawn(&pid, program.c_str(), &fa, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (r != 0)
        LogLine("Start KelvoSrv Fail:" + program + ":" + std::strerror(r));
    else
        children_.push_back(pid);
}

void DBApp::ReapChildren() {
    for (auto it = children_.begin(); it != children_.end();) {
        int status = 0;
        const pid_t r = ::waitpid(*it, &status, WNOHANG);
        if (r == *it || (r < 0 && errno == ECHILD))
            it = children_.erase(it);
        else
            ++it;
    }
}

void DBApp::HeartbeatTick() {
    if (isServer_ || inHeartbeat_) return;
    inHeartbeat_ = true;
    try {
        ReapChildren();
        // A link whose registration has gone (a coordinator started anew
        // knows nothing of it) reconnects too, and so announces the window.
        bool reconnect = !link_ || link_->OptStatus() != 0 ||
                         link_->moFileTxItem().ConnStatus != ftConnStatus_Conneted;
        // The start count is checked before a start, and a tick starts the
        // coordinator at most once.
        bool started = false;
        if (WorkFileStale() && StartCount() < kMaxStarts) {
            ++StartCount();
            StartKelvoSrv();
            pax::Delay(1000);
            ConnectSrv();
            pax::Delay(200);
            started = true;
        }
        // The connect after a start was this tick's reconnect.
        if (reconnect && !started) {
            ConnectSrv();
            pax::Delay(200);
        }
    } catch (...) {
        // A heartbeat never fails its caller; the next one tries again.
    }
    inHeartbeat_ = false;
}

// ---- requests of this window ----

void DBApp::NewCloseWindow(bool IsOpen) {
    RunOpt("NewCloseWindow", [&] {
        if (isServer_ || inDownTx_) return;
        const std::string pid = pax::ThreadIdText();
        if (Debug()) LogLine(std::string("NewCloseWindow_") + pax::BoolText(IsOpen) + "_" + pid);
        SubStr& rq = *KelvoTxItems().Item(std::string("NewCloseWindow"))->SSReqTitle();
        SetSubStrField(rq, "PID", pid);
        SetSubStrField(rq, "IsOpen", pax::BoolText(IsOpen));
        SendToKelvoSrv(rq.OutputXmlString(), 100);
    });
}

void DBApp::SaveLastStatus(SubStr& ssLastStatus) {
    RunOpt("SaveLastStatus", [&] {
        if (isServer_) return;
        if (!link_) Fail("SaveLastStatus: " + KelvoMainText("Main", "_KelvoSrvNotLinked", "没有连接到Kelvo服务器"));
        link_->SendUpTx(ssLastStatus.OutputXmlString(), true);
        if (link_->OptStatus() != 0) Fail(link_->OptString(), link_->OptStatus());
    });
}

void DBApp::SetCmdTextFont(SubStr& ssTextFont) {
    RunOpt("SetCmdTextFont", [&] {
        if (isServer_) return;
        if (!link_) Fail("SetCmdTextFont: " + KelvoMainText("Main", "_KelvoSrvNotLinked", "没有连接到Kelvo服务器"));
        link_->SendUpTx(ssTextFont.OutputXmlString(), false);
        if (link_->OptStatus() != 0) Fail(link_->OptString(), link_->OptStatus());
        pax::Delay(100);
    });
}

void DBApp::DownKelvoSrv() {
    RunOpt("DownKelvoSrv", [&] {
        if (Debug()) LogLine("DownKelvoSrv_" + pax::ThreadIdText());
        if (!link_) {
            link_ = std::make_unique<FileTxCli>();
            linkEvents_ = std::make_unique<LinkEvents>(*this);
            link_->SetEvents(linkEvents_.get());
            link_->SetConnTimeout(1);
            link_->Pacing = LinkPacing;
        }
        // A working link is used as it is: reconnecting first only adds a
        // chance to miss the one-second connect time of a busy coordinator.
        if (link_->moFileTxItem().ConnStatus != ftConnStatus_Conneted || !link_->TimerEnabled()) {
            LogLine("Connect KelvoSrv FileTxSrv");
            link_->Connect(WorkFilePath());
            if (link_->OptStatus() != 0) Fail(link_->OptString(), link_->OptStatus());
        }
        pax::Delay(100);
        SubStr& rq = *KelvoTxItems().Item(std::string("DownKelvoSrv"))->SSReqTitle();
        SetSubStrField(rq, "IsHard", "True");
        link_->SendUpTx(rq.OutputXmlString(), false);
        if (link_->OptStatus() != 0) Fail(link_->OptString(), link_->OptStatus());
        shutdownAnswered_ = false;
        // Measured on the steady clock: a wait across midnight ends too.
        const auto until = pax::SteadyNow() + std::chrono::seconds(5);
        while (!shutdownAnswered_ && pax::SteadyNow() < until) pax::Delay(10);
        if (!shutdownAnswered_) Fail("DownKelvoSrv: no answer from KelvoSrv");
        // The coordinator is going: this window neither polls it any more
        // nor starts it again.
        if (heartbeat_) heartbeat_->SetEnabled(false);
        link_->CloseConnect();
    });
}

// ---- answers and changes from the coordinator ----

// A window acts on the changes of shared state (applied to its own copy,
// which it never saves), on the coordinator's end and on the connections
// that other windows open and close; it ignores the codes the coordinator
// alone handles, and its answer then carries the response as it was.
class DBApp::LinkHandlers : public KelvoTxHandlers {
public:
    explicit LinkHandlers(DBApp& app) : app_(app) {}
    DBApp& TxApp() override { return app_; }

    void CloseKelvo(KelvoTxCall& call) override {
        call.SetAnswer("PID", pax::ThreadIdText());
        call.Result(0, "OK");
        app_.RaiseFrmMainSetValue("CloseKelvo", call.Field("IsHard"), "");
    }
    void ConnKelvo(KelvoTxCall& call) override {
        const std::string tag = "<" + call.Field("DBConnName") + ">";
        if (app_.openElsewhere_.find(tag) == std::string::npos) app_.openElsewhere_ += tag;
        call.Result(0, "OK");
    }
    void DisConnKelvo(KelvoTxCall& call) override {
        app_.openElsewhere_ = pax::ReplaceAll(app_.openElsewhere_, "<" + call.Field("DBConnName") + ">", "");
        call.Result(0, "OK");
    }
    void DownKelvoSrvAnswered(KelvoTxCall&) override { app_.shutdownAnswered_ = true; }

private:
    DBApp& app_;
};

void DBApp::OnUpTxRes(std::string& ResString, std::string& OptString) {
    if (OptString != "OK") {
        SetOpt(-1, "moFileTxCli_UpTxRes(OptString)=" + OptString);
        LogLine(this->OptString() + "\r\n" + ResString);
        return;
    }
    if (Debug()) LogLine("moFileTxCli_UpTxRes\t" + TxCodeOf(ResString));
    LinkHandlers handlers(*this);
    KelvoTxCall call;
    // No pause after it: this runs inside the wait of the request it
    // answers, which would wait the pause out too.
    HandleKelvoTxAnswer(handlers, ResString, call);
}

void DBApp::OnDownTxReq(std::string& ReqString, std::string& ResString, std::string& OptString) {
    inDownTx_ = true;
    struct Leave {
        bool& f;
        ~Leave() { f = false; }
    } leave{inDownTx_};
    const std::string code = TxCodeOf(ReqString);
    auto fail = [&](const std::string& text) {
        SetOpt(-1, "moFileTxCli_DownTxReq(OptString)=" + text);
        LogLine(this->OptString() + "\r\n" + pax::ThreadIdText() + "\tTxCode=" + code + "\r\n" + ReqString);
    };
    try {
        if (OptString != "OK") return fail(OptString);
        if (Debug()) LogLine("moFileTxCli_DownTxReq\t" + code);
        LinkHandlers handlers(*this);
        KelvoTxCall call;
        std::string why;
        switch (HandleKelvoTxRequest(handlers, ReqString, call, why)) {
        case KelvoTxOutcome::UnknownCode:
            return fail("unknown TxCode " + code);
        case KelvoTxOutcome::NotFilled:
            return fail(why);
        case KelvoTxOutcome::Handled:
            break;
        }
        pax::DoEvents();
        ResString = call.Response->OutputXmlString();
    } catch (const std::exception& e) {
        fail(e.what());
    }
}
