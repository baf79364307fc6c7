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

std::string Field(SubStr& ss, const char* name) {
    if (!ss.SubStrItems().Exists(name)) return {};
    return ss.SubStrItems().Item(std::string(name))->StrValue();
}

void SetField(SubStr& ss, const char* name, const std::string& v) {
    if (ss.SubStrItems().Exists(name)) ss.SubStrItems().Item(std::string(name))->SetStrValue(v);
}

class Harness : public FileTxSrvEvents {
public:
    Harness(DBApp& app, FileTxSrv& srv) : app_(app), srv_(srv) {}
    bool ExitRequested = false;
    std::string OpenWindows;

    void UpTxReq(const std::string& ID, std::string& ReqString, std::string& ResString,
                 std::string& OptString) override {
        const std::string code = TxCodeOf(ReqString);
        Note("UP " + code);
        auto entry = KelvoTxItems().TryItem(code);
        if (!entry) {
            OptString = "TxCode=" + code;
            return;
        }
        std::shared_ptr<SubStr> rq = entry->SSReqTitle();
        rq->FillItemsByXML(ReqString);
        SubStr& rs = *entry->SSResTitle();
        auto result = [&rs](int32_t st, const std::string& text) {
            SetField(rs, "ResCode", std::to_string(st));
            SetField(rs, "ResString", text);
        };
        auto own = [&] { result(app_.OptStatus(), app_.OptString()); };
        if (code == "NewCloseWindow") {
            const std::string tag = "<" + Field(*rq, "PID") + ">";
            if (pax::ZoCBool(Field(*rq, "IsOpen"))) {
                if (OpenWindows.find(tag) == std::string::npos) OpenWindows += tag;
            } else {
                OpenWindows = pax::ReplaceAll(OpenWindows, tag, "");
            }
            result(0, "OK");
        } else if (code == "SetCmdTextFont" || code == "SaveLastStatus" || code == "ConnKelvo" ||
                   code == "DisConnKelvo") {
            result(0, "OK");
        } else if (code == "AddNewGroup") {
            app_.AddNewGroup(*rq), own();
        } else if (code == "DelGroup") {
            app_.DelGroup(*rq), own();
        } else if (code == "KelvoGroupRename") {
            app_.KelvoGroupRename(*rq), own();
        } else if (code == "AddNewWebDCItem") {
            app_.AddNewWebDCItem(*rq), own();
        } else if (code == "DelWebDCItem") {
            app_.DelWebDCItem(*rq), own();
        } else if (code == "KelvoConnRename") {
            app_.KelvoConnRename(*rq), own();
        } else if (code == "AddNewSQLFile") {
            app_.AddNewSQLFile(*rq), own();
        } else if (code == "AddNewUsedUrl") {
            app_.AddNewUsedUrl(Field(*rq, "Url")), own();
        } else if (code == "UpdateWebDCItem") {
            app_.ReloadIfReplaced();
            if (auto c = app_.WebDCItems()->TryItem(Field(*rq, "DBConnName"))) {
                c->Update(rq);
                result(c->OptStatus(), c->OptString());
            } else {
                result(-1, "no such connection");
            }
        } else if (code == "DownKelvoSrv") {
            result(0, "OK");
            ExitRequested = true;
        }
        pax::DoEvents();
        ResString = rs.OutputXmlString();
        if (code != "SaveLastStatus") srv_.SendDownTx(rq->OutputXmlString(), "", "<" + ID + ">");
        pax::Delay(200);
    }
    void DownTxRes(const std::string&, std::string& ResString, std::string& OptString) override {
        if (OptString != "OK") return;
        const std::string code = TxCodeOf(ResString);
        if (code == "CloseKelvo") {
            std::string copy = ResString;
            OpenWindows = pax::ReplaceAll(OpenWindows, "<" + pax::GetStr(copy, "<PID>", "</PID>", false) + ">", "");
        }
    }

private:
    DBApp& app_;
    FileTxSrv& srv_;
};

}  // namespace

int main() {
    DBApp app;
    app.SetIsServer(true);
    const KelvoMainLibSettings& s = KelvoMainSettings();
    if (pax::EnsurePrivateFolder(s.TempPath) != "OK") return 2;
    const std::string lockPath = s.TempPath + "/" + pax::GetUserName() + "_KelvoSrv.lock";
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
    while (!h.ExitRequested && pax::SteadyNow() < end) pax::Delay(20);

    // Ask every open window to close, then leave.
    SubStr& close = *KelvoTxItems().Item(std::string("CloseKelvo"))->SSReqTitle();
    SetField(close, "IsHard", "True");
    for (int i = 0; i < 5 && !h.OpenWindows.empty(); ++i) {
        srv.SendDownTx(close.OutputXmlString(), "", "");
        for (int k = 0; k < 5; ++k) pax::Delay(100);
    }
    srv.Shutdown();
    Note("STOPPED");
    return 0;
}
