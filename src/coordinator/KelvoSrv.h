// The coordinator: one per user, the only process that writes the
// connection file, and the one that passes every change made in one
// browser window to all the others. It owns the settings the windows share,
// the list of open windows, an application object in its server form and
// the server end of the file exchange. Everything reaches it as requests
// of the exchange; the tray icon and its menu are the host's (frmKelvoSrv).
//
// The program has one thread. Requests arrive from the exchange's timer
// tick, and every wait inside a handler lets further events run; the end of
// the program therefore never runs inside a handler: it is posted and runs
// from the top of the event loop (RunPending), where the exchange can still
// take the windows' answers while it waits for them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DBApp.h"
#include "FileTx.h"
#include "KelvoMainSettings.h"
#include "KelvoSrvFiles.h"
#include "KelvoSrvSettings.h"
#include "ZoMLang.h"
#include "paxErr.h"

class paxZoTimer;

// What the coordinator needs from its user-interface side.
class KelvoSrvHost {
public:
    virtual ~KelvoSrvHost() = default;
    // A start-up note about the dictionary (shown without stopping the
    // start: a background program must never wait for a click before it
    // serves the windows). IsError: error icon, else information icon.
    virtual void ShowStartNote(bool IsError, const std::string& Title, const std::string& Text) {
        (void)IsError, (void)Title, (void)Text;
    }
    // At the end of the start-up: dictionary texts on the main form, the
    // tray icon.
    virtual void ShowMainForm() {}
    virtual void RemoveTray() {}
    // The question before ending with windows open: true = end.
    virtual bool AskCloseAllWindows() { return true; }
    // Something waits for the top of the event loop.
    virtual void WakeUp() {}
    // The end is due: close modal windows, so the top of the loop is reached.
    virtual void CloseModalWindows() {}
    // Every main-timer step (e.g. a notification area that appeared late).
    virtual void OnMainTimer() {}
};

class KelvoSrv : public FileTxSrvEvents {
public:
    explicit KelvoSrv(KelvoSrvHost& host);
    ~KelvoSrv() override;
    KelvoSrv(const KelvoSrv&) = delete;
    KelvoSrv& operator=(const KelvoSrv&) = delete;

    // The start-up after the single-instance lock, which the program takes
    // before anything else: settings, folders, the first connection file,
    // dictionary, transaction table, application object, exchange server,
    // tray icon and main timer.
    void StartUp();

    // The exchange server's events.
    void UpTxReq(const std::string& ID, std::string& ReqString, std::string& ResString,
                 std::string& OptString) override;
    void DownTxRes(const std::string& ID, std::string& ResString, std::string& OptString) override;

    // Every 20 seconds, and at once after "NewCloseWindow" and
    // "DownKelvoSrv": drops windows whose process has gone and, when an exit
    // was requested, ends the program without asking.
    void MainTimerStep();

    // Ends the program from the top of the event loop; FromMenu asks first
    // when windows are open (unless the program ends itself).
    void RequestEnd(bool FromMenu);
    // Work for the top of the event loop (menu commands that open windows).
    void Post(std::function<void()> fn);
    // Runs what was posted and a due end. Only the top of the loop calls it.
    void RunPending();
    bool Ended() const noexcept { return ended_; }
    bool HasPending() const noexcept { return !posted_.empty() || endDue_; }

    // ---- state ----
    // "<PID>" per open browser window, in the order of announcement.
    const std::string& OpenWindowList() const noexcept { return openWindows_; }
    // "<name>" per connection that the window of that PID has open.
    std::string OpenConnsOf(const std::string& PID) const;
    bool IsExitRequested() const noexcept { return exitRequested_; }
    KelvoSrvSettings& Settings() noexcept { return settings_; }
    MultiLangApp& Dictionary() noexcept { return ml_; }
    DBApp* App() const noexcept { return app_.get(); }
    FileTxSrv* Server() const noexcept { return srv_.get(); }
    const KelvoExchangePaths& Paths() const noexcept { return paths_; }
    // The start-up notes of the settings (empty when none).
    const std::string& StartErrors() const noexcept { return startErrors_; }

    // A dictionary text (set "Main" unless named).
    std::string MLText(const std::string& Key, const std::string& Default, const std::string& Set = "Main") const;
    std::string ProductName() const;
    // Appends a line to the log (secrets masked).
    void LogLine(const std::string& text) const;
    bool IsDebug() const;

    // The help and tip files of the current language (or its group).
    KelvoLangFile FindHelpFile() const;
    // The compiled help file or else the HTML user guide of the language (or
    // of its group); empty when there is neither.
    std::string FindHelpOrGuide() const;
    KelvoLangFile FindTipFile() const;
    // Stores the tip window's check box and saves the user list.
    int32_t SaveIsShowTips(bool v, std::string& OptString);

    // Exchange timing (tests may shorten it); applied at start-up.
    FileTxPacing Pacing;

private:
    void CopyTemplateFile();
    void LoadDictionary(std::string& errText);
    // What the coordinator does with each transaction code (KelvoSrv.cpp).
    class TxHandlers;
    // Changes that windows sent to a coordinator that died before taking
    // them, read from its left-over exchange files.
    std::vector<std::string> TakeLeftRequests() const;
    void ApplyLeftRequests(const std::vector<std::string>& requests);
    void RecordError(const std::string& where, const std::string& desc, const std::string& data);
    void End(bool FromMenu);
    void CloseAllWindows();
    void PruneGoneWindows();
    void DropClient(const std::string& ID);
    std::string WindowKey(const std::string& ID) const;
    void WindowLeft(const std::string& PID);
    void ReleaseConns(const std::string& key, const std::string& NotSendList);
    std::string NotSendForDisConn(const std::string& name, const std::string& senderKey) const;
    void Forward(const std::string& text, const std::string& NotSendList);

    KelvoSrvHost& host_;
    KelvoSrvSettings settings_;
    MultiLangApp ml_;
    std::unique_ptr<DBApp> app_;
    std::unique_ptr<FileTxSrv> srv_;
    std::unique_ptr<paxZoTimer> mainTimer_;
    paxErrString err_;
    KelvoExchangePaths paths_;
    std::string startErrors_;

    std::string openWindows_;
    // Exchange identifier -> PID the window announced with it.
    std::map<std::string, std::string> idToPid_;
    // Window ("pid:<PID>", or "id:<ID>" before it announced) -> its open
    // connections, each "<name>".
    std::map<std::string, std::string> conns_;

    bool exitRequested_ = false;
    bool closeWithoutAsking_ = false;
    bool endDue_ = false;
    bool endFromMenu_ = false;
    bool ending_ = false;
    bool ended_ = false;
    bool inMainStep_ = false;
    std::deque<std::function<void()>> posted_;
};
