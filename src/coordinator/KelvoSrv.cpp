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

std::string Field(SubStr& ss, const char* name) {
    if (!ss.SubStrItems().Exists(name)) return {};
    return ss.SubStrItems().Item(std::string(name))->StrValue();
}

void SetField(SubStr& ss, const char* name, const std::string& v) {
    if (ss.SubStrItems().Exists(name)) ss.SubStrItems().Item(std::string(name))->SetStrValue(v);
}

// A copy of a code's request form, for messages the coordinator makes
// itself: the table's own forms may be in use by a handler further up.
std::shared_ptr<SubStr> NewRequest(const char* code) {
    std::shared_ptr<SubStr> ss;
    KelvoTxItems().Item(std::string(code))->CopySubStr(ss, xpCopyWhatTxItemSubStr_ReqTitle);
    SetField(*ss, "TxCode", code);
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
    // 2. Settings, with the defaults of missing items written back.
    std::string errText = settings_.Load();
    startErrors_ = errText;
    const std::string logPath = settings_.SysText("LogFilePath");
    err_.SetLogFileName(logPath);

    // 3. The exchange files and the folders.
    const std::string temp = settings_.SysText("TempPath");
    const std::string head = temp + "/" + pax::GetUserName() + "_";
    paths_ = {head + "KL_Y4DL456b.ayz", head + "FSR_J5EQ377g.dat", head + "FS1_J5EQ377g.dat",
              head + "FSR1_J5EQ377g.dat"};
    KelvoEnsureFileFolder(logPath);
    // The exchange folder is private: created 0700, refused when it is not ours.
    const std::string tempOk = pax::EnsurePrivateFolder(temp);
    if (tempOk != "OK") errText += "TempPath=" + tempOk + "\r\n";
    pax::ZoMkDir(settings_.SysText("SQLFilePath"), 0700);

    // 4. A first start: the template becomes the user's connection file.
    CopyTemplateFile();

    // 5. The dictionary, and the forms it translates.
    for (const char* f : {"frmAbout", "frmKelvoSrv", "frmDownload", "frmTip"}) ml_.BindForm(f);
    LoadDictionary(errText);

    // 6.
    if (!errText.empty()) LogLine("Start KelvoSrv Error:" + errText);

    // 7.
    KelvoTxItems();

    // 8. The application object in its server form.
    app_ = std::make_unique<DBApp>();
    app_->SetIsServer(true);
    app_->LoadConnItems();
    if (app_->OptStatus() != 0) LogLine("KelvoSrv LoadConnItems Error:" + app_->OptString());
    app_->LoadWebDCItems(false);
    if (app_->OptStatus() != 0) LogLine("KelvoSrv LoadWebDCItems Error:" + app_->OptString());

    // 9. The exchange server; left-overs of earlier runs go first.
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

    // 10. A server that cannot start is logged; the windows keep trying.
    srv_->Start(paths_.WorkFile, paths_.ReqWorkFile, paths_.WorkFile1, paths_.ReqWorkFile1, -1, 0.1);
    if (srv_->OptStatus() != 0) LogLine("Start KelvoSrv Error:" + srv_->OptString());

    // 11.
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
    std::string tmpl = data + "/Kelvo.dat";
    if (!FileExists(tmpl)) tmpl = KelvoShippedDataFolder() + "/Kelvo.dat";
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

// ---- changes left by a coordinator that died ----

namespace {

// The store changes and settings a window sends; nothing that concerns the
// windows of the dead coordinator's time (their list, their connections,
// its end).
bool IsReplayable(const std::string& code) {
    for (const char* c : {"AddNewGroup", "DelGroup", "KelvoGroupRename", "AddNewWebDCItem", "UpdateWebDCItem",
                          "DelWebDCItem", "KelvoConnRename", "AddNewSQLFile", "AddNewUsedUrl", "SetCmdTextFont",
                          "SaveLastStatus"})
        if (code == c) return true;
    return false;
}

}  // namespace

std::vector<std::string> KelvoSrv::TakeLeftRequests() const {
    std::vector<std::string> out;
    for (std::string& text : FileTxSrv::LeftUpRequests(paths_.WorkFile, paths_.ReqWorkFile))
        if (IsReplayable(TxCodeOf(text))) out.push_back(std::move(text));
    return out;
}

void KelvoSrv::ApplyLeftRequests(const std::vector<std::string>& requests) {
    for (const std::string& text : requests) {
        const std::string code = TxCodeOf(text);
        try {
            std::shared_ptr<SubStr> rq, rs;
            auto entry = KelvoTxItems().Item(code);
            entry->CopySubStr(rq, xpCopyWhatTxItemSubStr_ReqTitle);
            entry->CopySubStr(rs, xpCopyWhatTxItemSubStr_ResTitle);
            rq->FillItemsByXML(text);
            if (rq->OptStatus() != 0) continue;
            std::string notSend;
            Act(code, "", rq, *rs, notSend);
            LogLine("KelvoSrv: took over " + code + " left by the previous run: " + Field(*rs, "ResCode") + " " +
                    Field(*rs, "ResString"));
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
        auto entry = KelvoTxItems().TryItem(code);
        if (!entry) {
            fail = "TxCode not found";
        } else {
            std::shared_ptr<SubStr> rq = entry->SSReqTitle();
            rq->FillItemsByXML(ReqString);
            if (rq->OptStatus() != 0) {
                fail = rq->OptString();
            } else {
                SubStr& rs = *entry->SSResTitle();
                std::string notSend = "<" + ID + ">";
                Act(code, ID, rq, rs, notSend);
                pax::DoEvents();
                ResString = rs.OutputXmlString();
                if (code != "SaveLastStatus") Forward(rq->OutputXmlString(), notSend);
                pax::Delay(200);
                if (code == "NewCloseWindow" || code == "DownKelvoSrv") MainTimerStep();
                return;
            }
        }
    } catch (const std::exception& e) {
        fail = e.what();
    }
    // The exchange answers the window with "RaiseEvent UpTxReq Fail:" and this text.
    OptString = pax::MaskSecrets(fail + "\r\nTxCode=" + code);
    RecordError("oFileTxSrv_UpTxReq", OptString, ReqString);
}

void KelvoSrv::Act(const std::string& code, const std::string& ID, std::shared_ptr<SubStr>& rq, SubStr& rs,
                   std::string& notSend) {
    auto result = [&rs](int32_t status, const std::string& text) {
        SetField(rs, "ResCode", std::to_string(status));
        SetField(rs, "ResString", text);
    };
    auto own = [&] { result(app_->OptStatus(), app_->OptString()); };

    if (code == "NewCloseWindow") {
        const long pid = PidNumber(Field(*rq, "PID"));
        if (pid <= 0) {
            result(-1, "NewCloseWindow: PID=" + Field(*rq, "PID"));
            return;
        }
        const std::string p = std::to_string(pid);
        if (pax::ZoCBool(Field(*rq, "IsOpen"))) {
            TagListAdd(openWindows_, p);
            idToPid_[ID] = p;
            // Connections it reported before it announced itself.
            if (auto it = conns_.find("id:" + ID); it != conns_.end()) {
                for (const std::string& n : TagListItems(it->second)) TagListAdd(conns_["pid:" + p], n);
                conns_.erase(it);
            }
        } else {
            TagListRemove(openWindows_, p);
            WindowLeft(p);
        }
        result(0, "OK");
    } else if (code == "SetCmdTextFont") {
        settings_.SetUser("TextFontBold", pax::ZoCBool(Field(*rq, "TextFontBold")));
        settings_.SetUser("TextFontItalic", pax::ZoCBool(Field(*rq, "TextFontItalic")));
        settings_.SetUser("TextFontName", Field(*rq, "TextFontName"));
        settings_.SetUser("TextFontStrikethru", pax::ZoCBool(Field(*rq, "TextFontStrikethru")));
        settings_.SetUser("TextFontUnderline", pax::ZoCBool(Field(*rq, "TextFontUnderline")));
        settings_.SetUser("TextFontSize", Field(*rq, "TextFontSize"));
        std::string opt;
        const int32_t r = settings_.SaveUser(opt);
        result(r == 0 ? 0 : -1, r == 0 ? std::string("OK") : opt);
    } else if (code == "SaveLastStatus") {
        // Numbers only: a value cannot bring tags of its own into the state.
        auto num = [&](const char* name) { return static_cast<int64_t>(pax::ZoCLng(Field(*rq, name))); };
        std::string s;
        pax::XMLAddStr(s, "TB", std::to_string(std::llabs(num("ToolBar"))));
        pax::XMLAddStr(s, "SB", std::to_string(std::llabs(num("StatusBar"))));
        pax::XMLAddStr(s, "x", std::to_string(num("x")));
        pax::XMLAddStr(s, "y", std::to_string(num("y")));
        settings_.SetUser("LastStatus", s);
        std::string opt;
        const int32_t r = settings_.SaveUser(opt);
        result(r == 0 ? 0 : -1, r == 0 ? std::string("OK") : opt);
    } else if (code == "AddNewGroup") {
        app_->AddNewGroup(*rq), own();
    } else if (code == "DelGroup") {
        app_->DelGroup(*rq), own();
    } else if (code == "KelvoGroupRename") {
        app_->KelvoGroupRename(*rq), own();
    } else if (code == "AddNewWebDCItem") {
        app_->AddNewWebDCItem(*rq), own();
    } else if (code == "DelWebDCItem") {
        app_->DelWebDCItem(*rq), own();
    } else if (code == "KelvoConnRename") {
        app_->KelvoConnRename(*rq), own();
    } else if (code == "AddNewSQLFile") {
        app_->AddNewSQLFile(*rq), own();
    } else if (code == "AddNewUsedUrl") {
        app_->AddNewUsedUrl(Field(*rq, "Url")), own();
    } else if (code == "UpdateWebDCItem") {
        app_->ReloadIfReplaced();
        const std::string name = Field(*rq, "DBConnName");
        if (auto conn = app_->WebDCItems()->TryItem(name)) {
            conn->Update(rq);
            result(conn->OptStatus(), conn->OptString());
        } else {
            result(-1, name + ": " + MLText("_DBConnNotFound", "数据库连接不存在"));
        }
    } else if (code == "ConnKelvo") {
        TagListAdd(conns_[WindowKey(ID)], Field(*rq, "DBConnName"));
        result(0, "OK");
    } else if (code == "DisConnKelvo") {
        const std::string name = Field(*rq, "DBConnName");
        const std::string key = WindowKey(ID);
        TagListRemove(conns_[key], name);
        // A window that has the connection open in yet another window
        // keeps it listed as open elsewhere.
        notSend += NotSendForDisConn(name, key);
        result(0, "OK");
    } else if (code == "DownKelvoSrv") {
        result(0, "OK");
        exitRequested_ = true;
    }
}

void KelvoSrv::DownTxRes(const std::string& ID, std::string& ResString, std::string& OptString) {
    if (OptString != "OK") {
        RecordError("oFileTxSrv_DownTxRes", "oFileTxSrv_DownTxRes(ID=" + ID + ",OptString)=" + OptString, ResString);
        return;
    }
    try {
        const std::string code = TxCodeOf(ResString);
        if (IsDebug()) LogLine("oFileTxSrv_DownTxRes\t" + code);
        auto entry = KelvoTxItems().TryItem(code);
        if (!entry) return;
        SubStr& rs = *entry->SSResTitle();
        rs.FillItemsByXML(ResString);
        if (code == "CloseKelvo") {
            const long pid = PidNumber(Field(rs, "PID"));
            if (pid > 0) {
                const std::string p = std::to_string(pid);
                TagListRemove(openWindows_, p);
                idToPid_[ID] = p;
                WindowLeft(p);
            }
        }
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
        SetField(*rq, "DBConnName", name);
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
    // 1. With windows open, the user decides (unless the program ends itself).
    if (FromMenu && !closeWithoutAsking_) {
        PruneGoneWindows();
        if (!openWindows_.empty() && !host_.AskCloseAllWindows()) {
            ending_ = false;
            return;
        }
    }
    // 2.
    std::string opt;
    if (settings_.SaveUser(opt) != 0) LogLine("Save KelvoSrv Settings Error:" + opt);
    // 3.
    CloseAllWindows();
    // 4.
    if (srv_) {
        srv_->Shutdown();
        if (srv_->OptStatus() != 0)
            LogLine("Shutdown KelvoSrv Error:" + srv_->OptString());
        else
            LogLine("Shutdown KelvoSrv OK");
    }
    // 5.
    closeWithoutAsking_ = true;
    if (mainTimer_) mainTimer_->SetEnabled(false);
    host_.RemoveTray();
    if (srv_) srv_->SetEvents(nullptr);
    srv_.reset();
    app_.reset();
    // 6.
    LogLine("KelvoSrv Stopped");
    ended_ = true;
    ending_ = false;
    host_.WakeUp();
}

void KelvoSrv::CloseAllWindows() {
    PruneGoneWindows();
    if (openWindows_.empty() || !srv_ || !srv_->IsRunning()) return;
    std::shared_ptr<SubStr> close = NewRequest("CloseKelvo");
    SetField(*close, "IsHard", "True");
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
