// The coordinator's hidden main form: the tray icon and its pop-up menu,
// the menu commands (new browser window, help, tips, about, exit) and the
// user-interface side of the coordinator (KelvoSrvHost). Without a
// notification area (the offscreen platform, desktops without a tray) the
// program runs on without an icon and shows one as soon as a tray appears.
#pragma once

#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>
#include <functional>
#include <memory>

#include "KelvoSrv.h"

class QAction;
class QMenu;
class QPlainTextEdit;

class frmKelvoSrv : public QWidget, public KelvoSrvHost {
public:
    frmKelvoSrv();
    ~frmKelvoSrv() override;

    void SetCore(KelvoSrv* core) { core_ = core; }

    // ---- KelvoSrvHost ----
    void ShowStartNote(bool IsError, const std::string& Title, const std::string& Text) override;
    void ShowMainForm() override;
    void RemoveTray() override;
    bool AskCloseAllWindows() override;
    void WakeUp() override;
    void CloseModalWindows() override;
    void OnMainTimer() override;

protected:
    // The form shows only for the dictionary text; closing it hides it.
    void closeEvent(QCloseEvent* e) override;

public:
    // ---- menu commands (they run from the top of the event loop) ----
    void OpenKelvoBrowser();
    void ShowHelp();
    void ShowTips(bool IsRandom);
    void ShowAbout();
    void GetMLPackage();
    void Exit();

    QSystemTrayIcon* Tray() const { return tray_.get(); }
    QMenu* PopupMenu() const { return mnuPopup_; }
    // The tip text of the icon: the caption, at most 63 bytes.
    QString TrayTip() const;
    static QIcon AppIcon();

private:
    void MakeTray();
    void OnActivated(QSystemTrayIcon::ActivationReason reason);
    QAction* AddAction(const char* name, const char* caption, std::function<void()> cmd);
    // Finds a help or tip file, asking for another language's file when the
    // current one is missing. Empty when the user declines.
    QString ChooseLangFile(const KelvoLangFile& f, const char* questionKey, const char* questionDefault,
                           const char* titleKey, const char* titleDefault, const char* filterKey,
                           const char* filterDefault, const char* ext);
    void OpenWithDesktop(const QString& path);
    std::string T(const char* key, const char* def, const char* set = "Main") const;

    KelvoSrv* core_ = nullptr;
    QMenu* mnuPopup_ = nullptr;
    QPlainTextEdit* txtResult_ = nullptr;
    std::unique_ptr<QSystemTrayIcon> tray_;
    bool trayNoted_ = false;
    bool inMouse_ = false;
};
