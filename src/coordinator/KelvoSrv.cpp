#include "KelvoSrv.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "KelvoSettings.h"
#include "KelvoTxTable.h"
#include "TxItem.h"
#include "paxEventLoop.h"
#include "paxFile.h"
#include "paxText.h"

namespace {

// A copy of a code's request form, for messages the coordinator makes
// itself: the table's own forms may be in use by a handler further up.
std::shared_ptr<SubStr> NewRequest(const char* code) {
    std::shared_ptr<SubStr> ss;
    KelvoTxItems().Item(std::string(code))->CopySubStr(ss, xpCopyWhatTxItemSubStr_ReqTitle);
    SetSubStrField(*ss, "TxCode", code);
    return ss;
}

// A window's PID as announced: a positive decimal number, else 0.
long PidNumber(const std::string& text) {
    if (text.empty() || text.size() > 10) return 0;
    for (char c : text)
        if (c < '0' || c > '9') return 0;
    return std::stol(text);
}

bool ProcessGone(const std::string& pid) {
    const long n = PidNumber(pid);
    if (n <= 0) return false;
    return ::kill(static_cast<pid_t>(n), 0) != 0 && errno == ESRCH;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

KelvoSrv::KelvoSrv(KelvoSrvHost& host) : host_(host) {
    err_.SetUseIn(xpUseIn_Form);
    err_.SetModuleName("frmKelvoSrv");
}

KelvoSrv::~KelvoSrv() {
    if (mainTimer_) mainTimer_->SetEnabled(false);
    if (srv_) srv_->SetEvents(nullptr);
}

// ---- small helpers ----

std::string KelvoSrv::MLText(const std::string& Key, const std::string& Default, const std::string& Set) const {
    return ml_.GetText(Set, Key, Default);
}

std::string KelvoSrv::ProductName() const { return MLText("_ProductName", "Kelvo浏览器"); }

bool KelvoSrv::IsDebug() const { return settings_.SysBool("IsDebug"); }

void KelvoSrv::LogLine(const std::string& text) const {
    const std::string log = settings_.SysText("LogFilePath");
    if (!log.empty()) pax::ZoOptLogInf(pax::MaskSecrets(text), log, true);
}

void KelvoSrv::RecordError(const std::string& where, const std::string& desc, const std::string& data) {
    // Requests carry passwords and handshakes: the record never shows them.
    err_.SetLogFileName(settings_.SysText("LogFilePath"));
    err_.SetFunctionName(where);
    err_.RaiseError(nullptr, 0, pax::MaskSecrets(desc), pax::MaskSecrets(pax::PIDNow() + "\r\n" + data));
    err_.LogToFile();
    err_.Clear();
}

KelvoLangFile KelvoSrv::FindHelpFile() const {
    return FindLangFile(settings_.SysText("MLDictFilePath"), "Kelvo", ml_.CurrentLangID(), ".chm");
}

std::string KelvoSrv::FindHelpOrGuide() const {
    return pax::FindHelpFile(settings_.SysText("MLDictFilePath"), "Kelvo", ml_.CurrentLangID());
}

KelvoLangFile KelvoSrv::FindTipFile() const {
    return FindLangFile(settings_.SysText("MLDictFilePath"), "Kelvo", ml_.CurrentLangID(), ".tip");
}

int32_t KelvoSrv::SaveIsShowTips(bool v, std::string& OptString) {
    settings_.SetUser("IsShowTips", v);
    return settings_.SaveUser(OptString);
}

std::string KelvoSrv::OpenConnsOf(const std::string& PID) const {
    auto it = conns_.find("pid:" + PID);
    return it == conns_.end() ? std::string() : it->second;
}

// ---- start-up ----

void KelvoSrv::StartUp() {
    // Settings first: every folder and file below comes from them, and the
    // defaults of missing items are written back for the windows to read.
    std::string errText = settings_.Load();
    startErrors_ = errText;
    const std::string logPath = settings_.SysText("LogFilePath");
    err_.SetLogFileName(logPath);

    // The exchange files and the folders the program writes into.
    const std::string temp = settings_.SysText("TempPath");
    paths_ = KelvoSrvExchangePaths(temp);
    KelvoEnsureFileFolder(logPath);
    // The exchange folder is private: created 0700, refused when it is not ours.
    const std::string tempOk = pax::EnsurePrivateFolder(temp);
    if (tempOk != "OK") errText += "TempPath=" + tempOk + "\r\n";
    pax::ZoMkDir(settings_.SysText("SQLFilePath"), 0700);

    // A first start: the template becomes the user's connection file.
    CopyTemplateFile();

    // The dictionary, and the forms it translates.
    for (const char* f : {"frmAbout", "frmKelvoSrv", "frmDownload", "frmTip"}) ml_.BindForm(f);
    LoadDictionary(errText);

    // Whatever went wrong so far is noted once; the program runs on with
    // defaults.
    if (!errText.empty()) LogLine("Start KelvoSrv Error:" + errText);

    // The transaction table before the first request can arrive.
    KelvoTxItems();

    // The application object in its server form: the only writer of the
    // connection file.
    app_ = std::make_unique<DBApp>();
    app_->SetIsServer(true);
    app_->LoadConnItems();
    if (app_->OptStatus() != 0) LogLine("KelvoSrv LoadConnItems Error:" + app_->OptString());
    app_->LoadWebDCItems(false);
    if (app_->OptStatus() != 0) LogLine("KelvoSrv LoadWebDCItems Error:" + app_->OptString());

    // The exchange server; left-overs of earlier runs go first.
    srv_ = std::make_unique<FileTxSrv>();
    srv_->SetRefreshTime(20);
    srv_->SetTxTimeout(10);
    srv_->Pacing = Pacing;
    srv_->Log.IsDebug = IsDebug();
    srv_->Log.LogFilePath = logPath;
    srv_->SetEvents(this);
    const std::string folder = pax::GetFilePart(paths_.WorkFile, xpFilePart_Path);
    if (pax::EnsurePrivateFolder(folder) == "OK") {
        // A coordinator that was killed leaves the changes it had not yet
        // taken in its files; starting the server empties them.
        ApplyLeftRequests(TakeLeftRequests());
        CleanStaleDataFiles(folder, std::time(nullptr));
    }

    // A server that cannot start is logged; the windows keep trying.
    srv_->Start(paths_.WorkFile, paths_.ReqWorkFile, paths_.WorkFile1, paths_.ReqWorkFile1, -1, 0.1);
    if (srv_->OptStatus() != 0) LogLine("Start KelvoSrv Error:" + srv_->OptString());

    // Only now the tray icon and the main timer: the program is ready to
    // be used.
    host_.ShowMainForm();
    mainTimer_ = std::make_unique<paxZoTimer>();
    mainTimer_->OnTimer = [this] { MainTimerStep(); };
    mainTimer_->SetInterval(20);
    mainTimer_->SetEnabled(true);
    LogLine("Start KelvoSrv");
}

void KelvoSrv::CopyTemplateFile() {
    const std::string data = settings_.SysText("DataPath");
    const std::string file = settings_.UserText("KelvoFile");
    if (data.empty() || file.empty() || file.find('/') != std::string::npos) return;
    const std::string target = data + "/" + file;
    if (FileExists(target)) return;
    const std::string tmpl = KelvoTemplateFilePath(data);
    std::ifstream in(tmpl, std::ios::binary);
    if (!in) return;
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string err;
    if (pax::ZoMkDir(data, 0700) != "OK" || pax::WriteFileAtomic(target, bytes.str(), err, 0600) != 0)
        LogLine("Copy " + tmpl + " to " + target + " Fail:" + err);
}

void KelvoSrv::LoadDictionary(std::string& errText) {
    const std::string folder = settings_.SysText("MLDictFilePath");
    const int32_t st = ml_.LoadDictFile(folder, "Kelvo", 0);
    if (st == 0) return;
    const std::string log = settings_.SysText("LogFilePath");
    if (st == 1) {
        host_.ShowStartNote(false, ProductName(),
                            "Init MultiLang File Error,Detail Information view log file=" + log);
        LogLine(ml_.OptString());
        return;
    }
    LogLine("Init MultiLang File Fail:" + ml_.OptString());
    // Without any dictionary file of ours the built-in texts serve: that is
    // an installation without translations, not a fault worth a box.
    if (!ml_.LangIDList().empty()) host_.ShowStartNote(true, ProductName(), "Init MultiLang File Fail:" + ml_.OptString());
    (void)errText;
}

// ---- what the coordinator does with each code ----

// The coordinator keeps the list of open windows and the connections each
// has open, stores the window state and the command font the windows share,
// applies every change of shared state to its own copy (which saves the
// connection file), and ends on request.
class KelvoSrv::TxHandlers : public KelvoTxHandlers {
public:
    explicit TxHandlers(KelvoSrv& srv) : srv_(srv) {}
    // The windows the request is not passed on to: the sender, and for a
    // closed connection the windows that still see it open elsewhere.
    std::string NotSend;
    // "NewCloseWindow" and "DownKelvoSrv" change what the main-timer step
    // decides (gone windows, the end): it runs at once after them.
    bool MainStepAfter = false;

    DBApp& TxApp() override { return *srv_.app_; }
    std::string TxText(const char* Key, const char* Default) override { return srv_.MLText(Key, Default); }

    void NewCloseWindow(KelvoTxCall& call) override {
        MainStepAfter = true;
        const long pid = PidNumber(call.Field("PID"));
        if (pid <= 0) {
            call.Result(-1, "NewCloseWindow: PID=" + call.Field("PID"));
            return;
        }
        const std::string p = std::to_string(pid);
        if (pax::ZoCBool(call.Field("IsOpen"))) {
            TagListAdd(srv_.openWindows_, p);
            srv_.idToPid_[call.From] = p;
            // Connections it reported before it announced itself.
            if (auto it = srv_.conns_.find("id:" + call.From); it != srv_.conns_.end()) {
                for (const std::string& n : TagListItems(it->second)) TagListAdd(srv_.conns_["pid:" + p], n);
                srv_.conns_.erase(it);
            }
        } else {
            TagListRemove(srv_.openWindows_, p);
            srv_.WindowLeft(p);
        }
        call.Result(0, "OK");
    }

    void SetCmdTextFont(KelvoTxCall& call) override {
        KelvoSrvSettings& st = srv_.settings_;
        st.SetUser("TextFontBold", pax::ZoCBool(call.Field("TextFontBold")));
        st.SetUser("TextFontItalic", pax::ZoCBool(call.Field("TextFontItalic")));
        st.SetUser("TextFontName", call.Field("TextFontName"));
        st.SetUser("TextFontStrikethru", pax::ZoCBool(call.Field("TextFontStrikethru")));
        st.SetUser("TextFontUnderline", pax::ZoCBool(call.Field("TextFontUnderline")));
        st.SetUser("TextFontSize", call.Field("TextFontSize"));
        SaveUserSettings(call);
    }

    void SaveLastStatus(KelvoTxCall& call) override {
        // Numbers only: a value cannot bring tags of its own into the state.
        auto num = [&](const char* name) { return static_cast<int64_t>(pax::ZoCLng(call.Field(name))); };
        std::string s;
        pax::XMLAddStr(s, "TB", std::to_string(std::llabs(num("ToolBar"))));
        pax::XMLAddStr(s, "SB", std::to_string(std::llabs(num("StatusBar"))));
        pax::XMLAddStr(s, "x", std::to_string(num("x")));
        pax::XMLAddStr(s, "y", std::to_string(num("y")));
        srv_.settings_.SetUser("LastStatus", s);
        SaveUserSettings(call);
    }

    // The forward tells the other windows; here the connection is noted
    // against its window, so that it is released when the window leaves.
    void ConnKelvo(KelvoTxCall& call) override {
        TagListAdd(srv_.conns_[srv_.WindowKey(call.From)], call.Field("DBConnName"));
        call.Result(0, "OK");
    }

    void DisConnKelvo(KelvoTxCall& call) override {
        const std::string name = call.Field("DBConnName");
        const std::string key = srv_.WindowKey(call.From);
        TagListRemove(srv_.conns_[key], name);
        // A window that has the connection open in yet another window
        // keeps it listed as open elsewhere.
        NotSend += srv_.NotSendForDisConn(name, key);
        call.Result(0, "OK");
    }

    void DownKelvoSrv(KelvoTxCall& call) override {
        call.Result(0, "OK");
        srv_.exitRequested_ = true;
        MainStepAfter = true;
    }

    void CloseKelvoAnswered(KelvoTxCall& call) override {
        const long pid = PidNumber(SubStrField(call.Response, "PID"));
        if (pid <= 0) return;
        const std::string p = std::to_string(pid);
        TagListRemove(srv_.openWindows_, p);
        srv_.idToPid_[call.From] = p;
        srv_.WindowLeft(p);
    }

private:
    void SaveUserSettings(KelvoTxCall& call) {
        std::string opt;
        const int32_t r = srv_.settings_.SaveUser(opt);
        call.Result(r == 0 ? 0 : -1, r == 0 ? std::string("OK") : opt);
    }

    KelvoSrv& srv_;
};

// ---- changes left by a coordinator that died ----

std::vector<std::string> KelvoSrv::TakeLeftRequests() const {
    std::vector<std::string> out;
    for (std::string& text : FileTxSrv::LeftUpRequests(paths_.WorkFile, paths_.ReqWorkFile))
        if (const KelvoTxRoute* r = KelvoTxRouteOf(TxCodeOf(text)); r && r->TakenOverFromDeadCoordinator)
            out.push_back(std::move(text));
    return out;
}

void KelvoSrv::ApplyLeftRequests(const std::vector<std::string>& requests) {
    for (const std::string& text : requests) {
        const std::string code = TxCodeOf(text);
        try {
            // Copies of the forms: the table's own ones belong to the
            // requests that arrive through the exchange.
            KelvoTxCall call;
            call.Code = code;
            auto entry = KelvoTxItems().Item(code);
            entry->CopySubStr(call.Request, xpCopyWhatTxItemSubStr_ReqTitle);
            entry->CopySubStr(call.Response, xpCopyWhatTxItemSubStr_ResTitle);
            call.Request->FillItemsByXML(text);
            if (call.Request->OptStatus() != 0) continue;
            TxHandlers handlers(*this);
            DispatchKelvoTx(handlers, call);
            LogLine("KelvoSrv: took over " + code + " left by the previous run: " + SubStrField(call.Response, "ResCode") +
                    " " + SubStrField(call.Response, "ResString"));
        } catch (const std::exception& e) {
            RecordError("ApplyLeftRequests", e.what(), text);
        }
    }
}

// ---- requests ----

void KelvoSrv::UpTxReq(const std::string& ID, std::string& ReqString, std::string& ResString, std::string& OptString) {
    OptString = "OK";
    const std::string code = TxCodeOf(ReqString);
    if (IsDebug()) LogLine("oFileTxSrv_UpTxReq\t" + code);
    std::string fail;
    try {
        TxHandlers handlers(*this);
        handlers.NotSend = "<" + ID + ">";
        KelvoTxCall call;
        call.From = ID;
        switch (HandleKelvoTxRequest(handlers, ReqString, call, fail)) {
        case KelvoTxOutcome::UnknownCode:
            fail = "TxCode not found";
            break;
        case KelvoTxOutcome::NotFilled:
            break;
        case KelvoTxOutcome::Handled:
            pax::DoEvents();
            ResString = call.Response->OutputXmlString();
            // The forward is written before the answer: the sender's wait
            // ends no earlier than the other windows can see the change.
            if (KelvoTxRouteOf(call.Code)->ForwardToWindows) Forward(call.Request->OutputXmlString(), handlers.NotSend);
            if (handlers.MainStepAfter) MainTimerStep();
            return;
        }
    } catch (const std::exception& e) {
        fail = e.what();
    }
    // The exchange answers the window with "RaiseEvent UpTxReq Fail:" and this text.
    OptString = pax::MaskSecrets(fail + "\r\nTxCode=" + code);
    RecordError("oFileTxSrv_UpTxReq", OptString, ReqString);
}

void KelvoSrv::DownTxRes(const std::string& ID, std::string& ResString, std::string& OptString) {
    if (OptString != "OK") {
        RecordError("oFileTxSrv_DownTxRes", "oFileTxSrv_DownTxRes(ID=" + ID + ",OptString)=" + OptString, ResString);
        return;
    }
    try {
        if (IsDebug()) LogLine("oFileTxSrv_DownTxRes\t" + TxCodeOf(ResString));
        TxHandlers handlers(*this);
        KelvoTxCall call;
        call.From = ID;
        HandleKelvoTxAnswer(handlers, ResString, call);
    } catch (const std::exception& e) {
        RecordError("oFileTxSrv_DownTxRes", e.what(), ResString);
    }
}

void KelvoSrv::Forward(const std::string& text, const std::string& NotSendList) {
    if (!srv_ || !srv_->IsRunning()) return;
    srv_->SendDownTx(text, "", NotSendList);
}

// ---- windows and their open connections ----

std::string KelvoSrv::WindowKey(const std::string& ID) const {
    auto it = idToPid_.find(ID);
    return it != idToPid_.end() ? "pid:" + it->second : "id:" + ID;
}

std::string KelvoSrv::NotSendForDisConn(const std::string& name, const std::string& senderKey) const {
    // Window T still sees the connection open elsewhere when a window other
    // than T has it open.
    std::string out;
    FileTxItems* clients = srv_ ? srv_->GetFileTxItems() : nullptr;
    if (!clients) return out;
    const std::string tag = "<" + name + ">";
    for (const auto& c : *clients) {
        const std::string key = WindowKey(c->ID);
        if (key == senderKey) {
            out += "<" + c->ID + ">";
            continue;
        }
        for (const auto& [holder, list] : conns_)
            if (holder != key && list.find(tag) != std::string::npos) {
                out += "<" + c->ID + ">";
                break;
            }
    }
    return out;
}

void KelvoSrv::ReleaseConns(const std::string& key, const std::string& NotSendList) {
    auto it = conns_.find(key);
    if (it == conns_.end()) return;
    const std::vector<std::string> names = TagListItems(it->second);
    conns_.erase(it);
    for (const std::string& name : names) {
        std::shared_ptr<SubStr> rq = NewRequest("DisConnKelvo");
        SetSubStrField(*rq, "DBConnName", name);
        Forward(rq->OutputXmlString(), NotSendList + NotSendForDisConn(name, key));
    }
}

void KelvoSrv::WindowLeft(const std::string& PID) {
    // Its connections are free again for the other windows.
    std::string notSend;
    for (const auto& [id, pid] : idToPid_)
        if (pid == PID) notSend += "<" + id + ">";
    ReleaseConns("pid:" + PID, notSend);
}

void KelvoSrv::DropClient(const std::string& ID) {
    // A window that has gone never says goodbye to the exchange: its
    // registration is ended for it, so that no request waits for it any more.
    if (srv_ && srv_->GetFileTxItems() && srv_->GetFileTxItems()->TryItem(ID)) srv_->CloseClient(ID);
}

void KelvoSrv::PruneGoneWindows() {
    std::vector<std::string> gone;
    for (const auto& [id, pid] : idToPid_)
        if (ProcessGone(pid)) gone.push_back(id);
    for (const std::string& p : TagListItems(openWindows_))
        if (ProcessGone(p)) {
            TagListRemove(openWindows_, p);
            WindowLeft(p);
        }
    for (const std::string& id : gone) {
        const std::string pid = idToPid_[id];
        TagListRemove(openWindows_, pid);
        WindowLeft(pid);
        DropClient(id);
        idToPid_.erase(id);
    }
}

// ---- main timer and the end ----

void KelvoSrv::MainTimerStep() {
    if (inMainStep_ || ending_ || ended_) return;
    inMainStep_ = true;
    try {
        PruneGoneWindows();
        host_.OnMainTimer();
    } catch (...) {
    }
    inMainStep_ = false;
    if (exitRequested_) {
        closeWithoutAsking_ = true;
        RequestEnd(false);
    }
}

void KelvoSrv::RequestEnd(bool FromMenu) {
    if (ending_ || ended_) return;
    if (!endDue_) endFromMenu_ = FromMenu;
    endFromMenu_ = endFromMenu_ && FromMenu;
    endDue_ = true;
    if (!FromMenu) host_.CloseModalWindows();
    host_.WakeUp();
}

void KelvoSrv::Post(std::function<void()> fn) {
    posted_.push_back(std::move(fn));
    host_.WakeUp();
}

void KelvoSrv::RunPending() {
    while (!posted_.empty() && !ended_) {
        auto fn = std::move(posted_.front());
        posted_.pop_front();
        try {
            fn();
        } catch (...) {
        }
    }
    if (endDue_ && !ending_ && !ended_) {
        endDue_ = false;
        End(endFromMenu_);
    }
}

void KelvoSrv::End(bool FromMenu) {
    ending_ = true;
    // With windows open, the user decides (unless the program ends itself).
    if (FromMenu && !closeWithoutAsking_) {
        PruneGoneWindows();
        if (!openWindows_.empty() && !host_.AskCloseAllWindows()) {
            ending_ = false;
            return;
        }
    }
    // The shared settings are saved before anything can go wrong below.
    std::string opt;
    if (settings_.SaveUser(opt) != 0) LogLine("Save KelvoSrv Settings Error:" + opt);
    // The windows close while the exchange still carries their answers.
    CloseAllWindows();
    // Then the exchange goes, with its files.
    if (srv_) {
        srv_->Shutdown();
        if (srv_->OptStatus() != 0)
            LogLine("Shutdown KelvoSrv Error:" + srv_->OptString());
        else
            LogLine("Shutdown KelvoSrv OK");
    }
    // Nothing may ask or tick any more while the objects are released.
    closeWithoutAsking_ = true;
    if (mainTimer_) mainTimer_->SetEnabled(false);
    host_.RemoveTray();
    if (srv_) srv_->SetEvents(nullptr);
    srv_.reset();
    app_.reset();
    LogLine("KelvoSrv Stopped");
    ended_ = true;
    ending_ = false;
    host_.WakeUp();
}

void KelvoSrv::CloseAllWindows() {
    PruneGoneWindows();
    if (openWindows_.empty() || !srv_ || !srv_->IsRunning()) return;
    std::shared_ptr<SubStr> close = NewRequest("CloseKelvo");
    SetSubStrField(*close, "IsHard", "True");
    const std::string text = close->OutputXmlString();

    // Each window gets the request once; a window still busy with an
    // earlier request gets it queued behind that one, and the end waits
    // until it has had it and a moment to answer (never longer than a
    // transaction may take).
    using namespace std::chrono;
    const auto start = pax::SteadyNow();
    const auto answerTime = milliseconds(2500);
    const auto limit = milliseconds(static_cast<int64_t>(srv_->TxTimeout() * 1000) + 3000);
    std::map<std::string, pax::SteadyTime> startedAt;
    std::string sent;
    for (;;) {
        FileTxItems* clients = srv_->GetFileTxItems();
        if (!clients) break;
        bool anyNew = false;
        for (const auto& c : *clients)
            if (c->ConnStatus == ftConnStatus_Conneted && sent.find("<" + c->ID + ">") == std::string::npos)
                anyNew = true;
        auto state = [&] {
            std::string st;
            for (const auto& c : *srv_->GetFileTxItems()) {
                auto m = idToPid_.find(c->ID);
                st += "<" + c->ID + (m != idToPid_.end() ? "=" + m->second : std::string()) +
                      " Cn=" + std::to_string(c->ConnStatus) + " Dn=" + std::to_string(c->DownTxStatus) +
                      " Q=" + std::to_string(c->PendingDown.size()) + ">";
            }
            return st;
        };
        if (anyNew) {
            if (IsDebug()) LogLine("CloseKelvo\t" + openWindows_ + "\t" + state());
            const std::string notSend = sent;
            for (const auto& c : *clients)
                if (c->ConnStatus == ftConnStatus_Conneted) TagListAdd(sent, c->ID);
            srv_->SendDownTx(text, "", notSend);
            if (IsDebug() && srv_->GetFileTxItems()) LogLine("CloseKelvo sent\t" + openWindows_ + "\t" + state());
        }
        for (int k = 0; k < 5 && !openWindows_.empty(); ++k) {
            pax::DoEvents();
            pax::Delay(100);
        }
        if (openWindows_.empty() || !srv_->GetFileTxItems()) break;
        const auto now = pax::SteadyNow();
        bool waiting = false, anyOpen = false;
        for (const auto& c : *srv_->GetFileTxItems()) {
            auto p = idToPid_.find(c->ID);
            if (p == idToPid_.end() || openWindows_.find("<" + p->second + ">") == std::string::npos) continue;
            anyOpen = true;
            if (sent.find("<" + c->ID + ">") == std::string::npos) continue;
            const bool queued = std::find(c->PendingDown.begin(), c->PendingDown.end(), text) != c->PendingDown.end();
            if (queued) {
                waiting = true;
                continue;
            }
            auto [it, fresh] = startedAt.emplace(c->ID, now);
            (void)fresh;
            if (now - it->second < answerTime) waiting = true;
        }
        const auto elapsed = now - start;
        // A window listed as open that no longer has a registration (it
        // went away without a word) cannot answer: nothing to wait for.
        if (elapsed >= limit || (!waiting && (elapsed >= answerTime || !anyOpen))) {
            LogLine("CloseKelvo unanswered:" + openWindows_);
            break;
        }
    }
}
